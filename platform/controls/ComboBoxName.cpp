#include "platform/controls/ComboBoxName.h"

#include <QAccessible>
#include <QComboBox>

namespace
{
// Qt's own combo box interface with the name replaced: every other question goes to it, so the
// list of items, the actions and the value stay Qt's.
class NamedComboBox : public QAccessibleInterface
{
public:
    NamedComboBox(QComboBox* box, QAccessibleInterface* own) : m_box(box), m_own(QAccessible::uniqueId(own))
    {
    }
    ~NamedComboBox() override { QAccessible::deleteAccessibleInterface(m_own); }

    bool isValid() const override { return m_box && own() && own()->isValid(); }
    QObject* object() const override { return m_box; }
    QWindow* window() const override { return own()->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        return own()->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return own()->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return own()->childAt(x, y); }
    QAccessibleInterface* parent() const override { return own()->parent(); }
    QAccessibleInterface* child(int index) const override { return own()->child(index); }
    int childCount() const override { return own()->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return own()->indexOfChild(child); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && m_box && !m_box->accessibleName().isEmpty())
            return m_box->accessibleName();
        return own()->text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override { own()->setText(t, text); }
    QRect rect() const override { return own()->rect(); }
    QAccessible::Role role() const override { return own()->role(); }
    QAccessible::State state() const override { return own()->state(); }
    QColor foregroundColor() const override { return own()->foregroundColor(); }
    QColor backgroundColor() const override { return own()->backgroundColor(); }
    void* interface_cast(QAccessible::InterfaceType type) override { return own()->interface_cast(type); }

private:
    QAccessibleInterface* own() const { return QAccessible::accessibleInterface(m_own); }

    QPointer<QComboBox> m_box;
    QAccessible::Id m_own;
};

bool g_askingQt = false;

QAccessibleInterface* comboBoxInterface(const QString& className, QObject* object)
{
    auto* box = qobject_cast<QComboBox*>(object);
    if (g_askingQt || !box || className != QString::fromLatin1(object->metaObject()->className()))
        return nullptr;
    // Qt's interface, made by its own factory on the way up the class names.
    g_askingQt = true;
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(object);
    g_askingQt = false;
    return own ? new NamedComboBox(box, own) : nullptr;
}
} // namespace

void InstallComboBoxNames()
{
    static const bool installed = [] {
        QAccessible::installFactory(comboBoxInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
