// libFuzzer target: the MIDI length reader, on any bytes.
#include "platform/media/MidiLength.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const double seconds = MidiLengthSeconds(bytes);
    if (std::isnan(seconds) || (seconds < 0 && seconds != -1))
        std::abort();
    return 0;
}
