// The module's one object and its factory.
#include "platform/media/SoundModule.h"
#include "platform/media/module/Parts.h"

#include <QtGlobal>

namespace
{
class Module final : public SoundModule
{
public:
    AudioBackend& backend() override { return *m_backend; }
    AudioConverter& converter() override { return *m_converter; }

private:
    // The player's device closes first, joining its threads, then the converter's synthesizers go.
    std::unique_ptr<AudioConverter> m_converter = MakeAudioConverter();
    std::unique_ptr<AudioBackend> m_backend = MakeAudioBackend();
};
} // namespace

extern "C" Q_DECL_EXPORT SoundModule* qw_sound_module()
{
    return new Module;
}
