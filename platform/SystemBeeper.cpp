// The desktop's beep, which needs the GUI library: part of the window's side of the program.
#include "platform/Platform.h"

#include <QApplication>

namespace
{
class DesktopBeeper : public Beeper
{
public:
    void Beep() override { QApplication::beep(); }
};
} // namespace

std::unique_ptr<Beeper> PlatformContext::systemBeeper()
{
    return std::make_unique<DesktopBeeper>();
}
