/*
 * Makes the output stream around the already built engine and recorder.
 */
#include "app/InstrumentCore.h"

namespace korvane {

InstrumentCore::InstrumentCore(const OutputFactory& makeOutput) : output(makeOutput(engine)) {
    output->setSink(&MMWaveFile1);
}

}  // namespace korvane
