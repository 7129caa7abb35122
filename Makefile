# Korvane: set-up, build, tests and benchmarks on Debian 12.

BUILD ?= build
JOBS ?= $(shell nproc)
PACKAGES := build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev valgrind \
            qt6-base-dev qt6-base-dev-tools librtaudio-dev librtmidi-dev libjack-jackd2-dev jackd2 \
            xvfb xauth sox libsoxr-dev libasound2-dev \
            clang-14 libfuzzer-14-dev libclang-rt-14-dev \
            python3-midiutil python3-jack-client python3-numpy \
            fonts-comic-neue fonts-dejavu-core xdotool \
            lv2-dev liblilv-dev lilv-utils sordi jalv ardour \
            liblo-dev appstream
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build test bench run demo install clean asan tsan fuzz fuzz-ci soak soak-ci builds golden-debug golden-release golden-clang

# Installs only what is missing; quiet and quick when everything is there.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  echo 'jackd2 jackd/tweak_rt_limits boolean false' | $(SUDO) debconf-set-selections; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The cases that start a real JACK server (their names say "Jack") run apart from the others, so
# that on a shared machine they can be run on their own (flock on a lock of the machine's). Each
# runs once: a case that needs a second try is a failing case.
JACK_CASES = -R Jack

# The JACK cases first and the rest last, so that the run ends on the summary of most of the tests.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(JACK_CASES) && ctest --output-on-failure -j $(JOBS) -E Jack

# The sound is the same bits from every build. The core and the engine's tests (label "engine":
# the golden checksums, the step clock, the fast forms against their references) built three
# more ways, each in a folder of its own: Debug (gcc -O0, which inlines nothing), Release (gcc
# -O3) and Release by clang. (make test builds RelWithDebInfo.)
ENGINE_ONLY := -DKORVANE_UI=OFF -DKORVANE_PLUGIN=OFF -DKORVANE_BENCH=OFF
golden-debug: GOLDEN_CMAKE := -DCMAKE_BUILD_TYPE=Debug
golden-release: GOLDEN_CMAKE := -DCMAKE_BUILD_TYPE=Release
golden-clang: GOLDEN_CMAKE := -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14
golden-debug golden-release golden-clang: deps
	cmake -S . -B build-$(@:golden-%=%) $(GOLDEN_CMAKE) $(ENGINE_ONLY)
	cmake --build build-$(@:golden-%=%) -j $(JOBS) --target engine_tests engine_fastmath_tests
	cd build-$(@:golden-%=%) && ctest --output-on-failure -j $(JOBS) -L engine
builds: golden-debug golden-release golden-clang

# Ten seconds of the start-up sequence and patch.
demo: build
	$(BUILD)/tools/korvane-render --seconds 10 --out demo.wav
	@echo "demo.wav: 10 s of the start-up sequence (play it with: play demo.wav, or aplay demo.wav)"

# The desktop application; on a machine without a display, what it plays rendered to demo.wav.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD)/app/korvane; \
	else echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering the demo with korvane-render instead."; \
	  $(MAKE) --no-print-directory demo; fi

# The programs, the manual, the desktop entry, the icon, the man pages, the factory sounds and
# the LV2 plugin (PREFIX/lib/lv2/korvane.lv2) under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: build
	$(BUILD)/bench/korvane_bench
	$(BUILD)/bench/korvane_instrument_bench
	$(BUILD)/bench/korvane_stream_bench
	$(BUILD)/bench/korvane_live_bench
	$(BUILD)/bench/korvane_plugin_bench
	bench/callgrind.sh $(BUILD)
	@dpkg-query -W -f='$${Status}\n' calf-plugins 2>/dev/null | grep -q '^install ok installed' || { \
	  echo "Installing calf-plugins (the peer the plugin is timed against)"; \
	  $(SUDO) apt-get update -qq && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends calf-plugins >/dev/null; }
	bench/side_by_side.sh $(BUILD)

# Sanitizer builds, each in a folder of its own, with clang: the Qt-free tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded ones (label "threaded") under
# ThreadSanitizer.
SAN_CMAKE := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DKORVANE_BENCH=OFF -DKORVANE_SANITIZED=ON \
             -DKORVANE_UI=OFF -DKORVANE_PLUGIN=OFF
ASAN_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
asan: deps
	cmake -S . -B build-asan $(SAN_CMAKE) "-DCMAKE_CXX_FLAGS=$(ASAN_FLAGS)"
	cmake --build build-asan -j $(JOBS)
	cd build-asan && export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 && \
	  ctest --output-on-failure -j $(JOBS) -E Jack && ctest --output-on-failure -j $(JOBS) $(JACK_CASES)

tsan: deps
	cmake -S . -B build-tsan $(SAN_CMAKE) "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer"
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 && \
	  ctest --output-on-failure -j $(JOBS) -L threaded -E Jack && ctest --output-on-failure -j $(JOBS) -L threaded $(JACK_CASES)

# libFuzzer targets for every reader of outside input, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 300
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DKORVANE_FUZZ=ON \
	  -DKORVANE_UI=OFF -DKORVANE_PLUGIN=OFF \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS)
fuzz-ci:
	$(MAKE) fuzz FUZZ_SECONDS=10

# The long runs: an hour of a heavy state rendered offline, checked and rendered twice; ten
# minutes played in real time on a JACK dummy server while the user interface plays it hard.
# soak-ci is their short form.
SOAK_MINUTES ?= 60
SOAK_SECONDS ?= 600
soak: build
	$(BUILD)/bench/korvane-soak-offline --minutes $(SOAK_MINUTES)
	$(BUILD)/bench/korvane-soak-realtime --seconds $(SOAK_SECONDS)
	KORVANE_SOAK_SECONDS=$$(( $(SOAK_MINUTES) * 60 )) LV2_PATH=$(BUILD)/lv2 \
	  $(BUILD)/tests/plugin/plugin_host_sync_tests --gtest_filter='HostSyncTest.EveryStep*'
soak-ci:
	$(MAKE) soak SOAK_MINUTES=5 SOAK_SECONDS=30

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-debug build-release build-clang
