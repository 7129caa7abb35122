// The sound systems the output stream can play through, in the order "Automatic" tries them.
// The setup dialog lists them by these names and the settings file stores the number.
#pragma once

#include <array>
#include <cstdint>

namespace korvane {

enum class AudioSystem : int32_t { Automatic = 0, Jack = 1, PulseAudio = 2, Alsa = 3, Silent = 4 };

inline constexpr std::array<const char*, 5> kAudioSystemNames = {"Automatic", "JACK", "PulseAudio", "ALSA",
                                                                "None (silent)"};

// A stored number outside the list reads as Automatic.
inline AudioSystem audioSystemFromIndex(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(kAudioSystemNames.size()) ? static_cast<AudioSystem>(index)
                                                                                : AudioSystem::Automatic;
}

}  // namespace korvane
