#include "app/Unit1.h"
#include "platform/Messages.h"
#include "platform/StrToInt.h"
#include "platform/controls/Dialogs.h"

void TQWForm::TimerEditChange(TObject* /*Sender*/)
{
    if (!TimerEdit->Text().isEmpty()) {
        try {
            // A negative value is kept as its 32-bit two's-complement pattern.
            IdleTimer->SetInterval(quint32(StrToInt(TimerEdit->Text())));
        } catch (...) {
            MessageBeep();
            TimerEdit->SetText(QStringLiteral("1000")); // runs this handler again, nested
            IdleTimer->SetInterval(1000);
            ShowMessage(WindowText::HalfWidthDigits());
        }
    }
    if (TimerEdit->Text() == u"0")
        IdleTimer->SetInterval(1);
}
