#pragma once
// The parts of the module's one object, each made fresh: the player's back end (its device and
// synthesizer) and the converter (its pool of rendering synthesizers).
#include <memory>

class AudioBackend;
class AudioConverter;

std::unique_ptr<AudioBackend> MakeAudioBackend();
std::unique_ptr<AudioConverter> MakeAudioConverter();
