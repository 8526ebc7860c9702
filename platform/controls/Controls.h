#pragma once
// Controls of the window, each with the behaviour the program relies on rather than Qt's defaults.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QRadioButton;

using TObject = QObject;
using TShiftState = Qt::KeyboardModifiers;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TAlign { alNone, alLeft, alClient };
enum TCheckBoxState { cbUnchecked, cbChecked };

// The virtual key code of a Qt key (the space bar is 32); 0 for keys without one.
quint16 VirtualKeyFromQt(int key);
TMouseButton MouseButtonFromQt(Qt::MouseButton button);

// Sets a control's alignment within its form.
void SetAlign(QWidget* control, TAlign align);

// Esc in the combo's open drop-down list closes the list and nothing else: the window's own keys
// (Esc stops what plays) do not hear it.
void KeepEscapeInDropDown(QComboBox* combo);

// Runs work from the event loop once the window has painted its first frame, so that what can wait
// does not hold up the window's first picture. Nothing runs if the owner goes first.
void AfterFirstFrame(QWidget* window, QObject* owner, std::function<void()> work);

// The top-level window. Aligned children are laid out at once on every size change.
class TForm : public QWidget
{
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    // The caption as the program set it; the title bar shows it readably.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    // The width outside the window frame.
    int Width() const;
    void SetWidth(int width);
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    TWindowState WindowState() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void AlignControls(int clientWidth, int clientHeight);

private:
    QString m_caption;
};

// A panel with the raised bevel of a tool column.
class TPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);
};

class TLabel : public QLabel
{
    Q_OBJECT
public:
    TLabel(const QString& caption, QWidget* parent);
};

class TCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    TCheckBox(const QString& caption, QWidget* parent);
    TCheckBoxState State() const { return isChecked() ? cbChecked : cbUnchecked; }
};

// A group of radio buttons in one column; ItemIndex is the checked one.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QButtonGroup* m_group;
};

// One-line edit whose OnChange comes for every change of the text, typed or set by code.
class TEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent);
    QString Text() const { return text(); }
    void SetText(const QString& text) { setText(text); }
signals:
    void OnChange(TObject* Sender);
};

// Editable drop-down combo. OnChange comes when the user picks an item (mouse or keyboard) and after
// every edit the user makes to the text; nothing the program does raises it, and typed text is never
// added as an item. After an edit no item is picked: ItemIndex reads -1, and stays so however the
// editing ends, even when the text matches an item. Up and Down (and the wheel) move from the item
// picked last, or from no item after an edit. In the open list each step of the keys picks the item
// it lands on, with its OnChange, and the list stays open; the pointer and typing only highlight.
class TComboBox : public QComboBox
{
    Q_OBJECT
public:
    TComboBox(const QStringList& items, const QString& text, QWidget* parent);
    int ItemIndex() const { return m_itemIndex; }
    QString Text() const { return currentText(); }
    void showPopup() override;
signals:
    void OnChange(TObject* Sender);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickItem(int index);
    void moveBy(int step);
    void showItem(int index);
    int m_itemIndex = -1;
};

class TControlScrollBar
{
public:
    TControlScrollBar(QScrollArea* box, Qt::Orientation orientation) : m_box(box), m_orientation(orientation)
    {
    }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // Shows the bar as the content needs it whatever Visible says, or goes back to Visible.
    void Apply(bool followContent);
    // Whether the bar is there for the content now: Visible, or following a zoomed picture.
    bool Showing() const { return m_visible || m_followContent; }

private:
    QScrollArea* m_box;
    Qt::Orientation m_orientation;
    bool m_visible = true;
    bool m_followContent = false;
};

// The scroll box: a bar whose Visible is true shows when the content reaches beyond the box in its
// direction; Visible false takes the bar and the scrolling away.
class TScrollBox : public QScrollArea
{
    Q_OBJECT
public:
    explicit TScrollBox(QWidget* parent);
    TControlScrollBar* HorzScrollBar() { return &m_horz; }
    TControlScrollBar* VertScrollBar() { return &m_vert; }
    int Width() const { return width(); }
    // While on (a zoomed picture), both bars follow the content; off, each bar is as Visible says.
    void SetFollowContent(bool follow);

signals:
    // Ctrl and the wheel over the picture area: steps up (positive) or down, about a point of the
    // viewport.
    void OnZoomWheel(int steps, QPoint at);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    int m_wheelAngle = 0;
    TControlScrollBar m_horz;
    TControlScrollBar m_vert;
};
