#include "platform/controls/Controls.h"

#include "platform/Application.h"
#include "platform/Names.h"
#include "platform/controls/ComboBoxName.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

quint16 VirtualKeyFromQt(int key)
{
    if (key == Qt::Key_Space)
        return 32;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return quint16(key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint16(key);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return quint16(112 + (key - Qt::Key_F1));
    return 0;
}

TMouseButton MouseButtonFromQt(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

void SetAlign(QWidget* control, TAlign align)
{
    control->setProperty("qwAlign", int(align));
}

namespace
{
// A window shortcut is tried before the focused widget sees the key, and the open list does not claim
// Esc: claimed here, the key goes on to the list, whose popup closes on it.
class DropDownEscape : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void KeepEscapeInDropDown(QComboBox* combo)
{
    combo->view()->installEventFilter(new DropDownEscape(combo->view()));
}

// ---- TForm

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::SetCaption(const QString& caption)
{
    m_caption = caption;
    setWindowTitle(DisplayTextOf(caption));
}

int TForm::Width() const
{
    // Before the window manager has framed the window, outside and client widths are the same.
    return width() + (frameGeometry().width() - geometry().width());
}

void TForm::SetWidth(int width)
{
    const int frame = Width() - this->width();
    const int client = std::max(1, width - frame);
    resize(client, height());
    // Later steps read the controls' sizes at once, before the window system confirms the resize.
    AlignControls(client, height());
}

TWindowState TForm::WindowState() const
{
    const Qt::WindowStates s = windowState();
    if (s & Qt::WindowMinimized)
        return wsMinimized;
    if (s & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AlignControls(event->size().width(), event->size().height());
}

void TForm::AlignControls(int clientWidth, int clientHeight)
{
    int left = 0;
    QWidget* client = nullptr;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        const int align = w->property("qwAlign").toInt();
        if (align == alLeft) {
            w->setGeometry(left, 0, w->width(), clientHeight);
            left += w->width();
        } else if (align == alClient) {
            client = w;
        }
    }
    if (client)
        client->setGeometry(left, 0, std::max(0, clientWidth - left), clientHeight);
}

// ---- simple controls

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

TLabel::TLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {}

TCheckBox::TCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {}

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this))
{
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        m_group->addButton(button, i);
    }
}

void TRadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    // The items share the height below the caption evenly, in one column.
    const QList<QAbstractButton*> buttons = m_group->buttons();
    if (buttons.isEmpty())
        return;
    const int top = fontMetrics().height();
    const int each = std::max(1, (height() - top - 2) / int(buttons.size()));
    for (int i = 0; i < int(buttons.size()); ++i)
        m_group->button(i)->setGeometry(8, top + i * each, width() - 12, each);
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* b = m_group->button(index))
        b->setChecked(true);
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this,
            [this] { Application->Guard([this] { emit OnChange(this); }); });
}

TComboBox::TComboBox(const QStringList& items, const QString& text, QWidget* parent) : QComboBox(parent)
{
    InstallComboBoxNames();
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(items.size());
    KeepEscapeInDropDown(this);
    view()->installEventFilter(this);
    {
        // Qt selects item 0 when a combo is filled; the search combo starts with no item and its own text.
        const QSignalBlocker block(this);
        addItems(items);
        setCurrentIndex(-1);
        setEditText(text);
    }
    connect(this, &QComboBox::activated, this, [this](int index) {
        // Picking the item Qt still takes for current leaves the typed text in the field.
        if (index >= 0 && currentText() != itemText(index))
            setEditText(itemText(index));
        pickItem(index);
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        m_itemIndex = -1;
        Application->Guard([this] { emit OnChange(this); });
    });
    // When editing ends (Enter, a change of focus), Qt picks the item that matches the typed text and
    // reports it as activated. Typed text stays typing only.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
}

void TComboBox::pickItem(int index)
{
    m_itemIndex = index;
    Application->Guard([this] { emit OnChange(this); });
}

void TComboBox::moveBy(int step)
{
    // From the last pick, or from no item after an edit: Qt's own index still holds the last pick then.
    const int next = m_itemIndex + step;
    if (next < 0 || next >= count() || next == m_itemIndex)
        return;
    showItem(next);
    pickItem(next);
}

void TComboBox::showItem(int index)
{
    setCurrentIndex(index);
    if (currentText() != itemText(index))
        setEditText(itemText(index));
}

void TComboBox::showPopup()
{
    QComboBox::showPopup();
    // After an edit no item is picked, and the list opens with none highlighted: the keys start from
    // no item, as in the closed box.
    if (m_itemIndex < 0)
        view()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
}

bool TComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (plain) {
                // The list moves as Qt moves it, and the row it lands on is picked. From no item, Up
                // picks nothing, End the last item and the other keys the first, as in the closed box.
                const int before = view()->currentIndex().row();
                int row = before;
                if (before >= 0) {
                    watched->event(event);
                    row = view()->currentIndex().row();
                } else if (key->key() != Qt::Key_Up && key->key() != Qt::Key_PageUp && count() > 0) {
                    row = key->key() == Qt::Key_End ? count() - 1 : 0;
                    view()->setCurrentIndex(model()->index(row, modelColumn(), rootModelIndex()));
                }
                if (row >= 0 && row != before) {
                    showItem(row);
                    pickItem(row);
                }
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TComboBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain &&
        (key == Qt::Key_Up || key == Qt::Key_PageUp || key == Qt::Key_Down || key == Qt::Key_PageDown)) {
        event->accept();
        moveBy(key == Qt::Key_Up || key == Qt::Key_PageUp ? -1 : 1);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TComboBox::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (dy == 0 || !style()->styleHint(QStyle::SH_ComboBox_AllowWheelScrolling, nullptr, this)) {
        QComboBox::wheelEvent(event);
        return;
    }
    event->accept();
    moveBy(dy > 0 ? -1 : 1);
}

// ---- scroll box

void TControlScrollBar::SetVisible(bool visible)
{
    m_visible = visible;
    Apply(m_followContent);
}

void TControlScrollBar::Apply(bool followContent)
{
    m_followContent = followContent;
    const bool shown = Showing();
    const Qt::ScrollBarPolicy p = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    const bool horizontal = m_orientation == Qt::Horizontal;
    if (horizontal)
        m_box->setHorizontalScrollBarPolicy(p);
    else
        m_box->setVerticalScrollBarPolicy(p);
    QScrollBar* bar = horizontal ? m_box->horizontalScrollBar() : m_box->verticalScrollBar();
    if (!shown) {
        bar->setRange(0, 0);
        return;
    }
    // The range a hidden bar gave up: what the content reaches beyond the box now.
    if (const QWidget* content = m_box->widget()) {
        const QSize view = m_box->viewport()->size();
        bar->setRange(
            0, std::max(0, horizontal ? content->width() - view.width() : content->height() - view.height()));
    }
}

TScrollBox::TScrollBox(QWidget* parent)
    : QScrollArea(parent), m_horz(this, Qt::Horizontal), m_vert(this, Qt::Vertical)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    // A hidden bar keeps no range, so neither the wheel nor a key nor a drag can scroll its way, and
    // its position stays 0; Qt sets the range afresh whenever the box or its content changes size.
    for (TControlScrollBar* bar : {&m_horz, &m_vert}) {
        QScrollBar* qbar = bar == &m_horz ? horizontalScrollBar() : verticalScrollBar();
        connect(qbar, &QScrollBar::rangeChanged, this, [bar, qbar](int, int max) {
            if (max != 0 && !bar->Showing())
                qbar->setRange(0, 0);
        });
    }
    m_horz.SetVisible(false);
    m_vert.SetVisible(false);
}

void TScrollBox::SetFollowContent(bool follow)
{
    m_horz.Apply(follow);
    m_vert.Apply(follow);
}

bool TScrollBox::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // A wheel turns in notches of 120; a touchpad sends parts of one.
            m_wheelAngle += wheel->angleDelta().y();
            const int steps = m_wheelAngle / 120;
            m_wheelAngle -= steps * 120;
            if (steps != 0)
                emit OnZoomWheel(steps, wheel->position().toPoint());
            wheel->accept();
            return true;
        }
    }
    return QScrollArea::viewportEvent(event);
}

namespace
{
// Watches a window for its first paint, then runs the work from the event loop.
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWidget* window, QObject* owner, std::function<void()> work)
        : QObject(owner), m_work(std::move(work))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> work = std::move(m_work);
                deleteLater();
                work();
            });
        }
        return false;
    }

private:
    std::function<void()> m_work;
};
} // namespace

void AfterFirstFrame(QWidget* window, QObject* owner, std::function<void()> work)
{
    new FirstFrameWatch(window, owner, std::move(work));
}
