#include "ui/TWidgetUserInterface.h"

#include "ui/TFormPrompt.h"
#include "ui/TFormStatus.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace vmr::ui {

using common::TMessageType;
using common::TYesNoCancel;

namespace {

// A question or message is asked over the window the user works in, whatever is busy.
QWidget* DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QMessageBox::StandardButton Ask(const QString& text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton preferred = QMessageBox::Yes)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, buttons, DialogParent());
    box.setDefaultButton(preferred);
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else
        box.setEscapeButton(QMessageBox::No);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

TWidgetUserInterface::TWidgetUserInterface() : FPrevious(common::SetUserInterface(this))
{
}

TWidgetUserInterface::~TWidgetUserInterface()
{
    common::SetUserInterface(FPrevious);
}

void TWidgetUserInterface::MessageBox(TMessageType type, const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title = QApplication::applicationDisplayName();
    QMessageBox::StandardButton button = QMessageBox::Ok;
    switch (type) {
    case TMessageType::Error:
        icon = QMessageBox::Critical;
        title = QStringLiteral("Error");
        break;
    case TMessageType::ErrorAbort:
        icon = QMessageBox::Critical;
        title = QStringLiteral("Error");
        button = QMessageBox::Abort;
        break;
    case TMessageType::Warning:
        icon = QMessageBox::Warning;
        title = QStringLiteral("Warning");
        break;
    case TMessageType::Information:
        break;
    }
    QMessageBox box(icon, title, text, button, DialogParent());
    box.setEscapeButton(button);
    box.exec();
}

bool TWidgetUserInterface::ConfirmYesNo(const QString& text)
{
    return Ask(text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TWidgetUserInterface::ConfirmYesNoDefaultNo(const QString& text)
{
    return Ask(text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

TYesNoCancel TWidgetUserInterface::AskYesNoCancel(const QString& text)
{
    switch (Ask(text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return TYesNoCancel::Yes;
    case QMessageBox::No:
        return TYesNoCancel::No;
    default:
        return TYesNoCancel::Cancel;
    }
}

int TWidgetUserInterface::AskChoice(const QString& text, const QStringList& answers, bool& applyToAll)
{
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton, DialogParent());
    QList<QAbstractButton*> buttons;
    for (const QString& answer : answers)
        buttons.append(box.addButton(answer, QMessageBox::AcceptRole));
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    auto* all = new QCheckBox(QStringLiteral("Apply to all"), &box);
    box.setCheckBox(all);
    box.exec();
    applyToAll = all->isChecked();
    return int(buttons.indexOf(box.clickedButton()));
}

void TWidgetUserInterface::ShowStatus(const QString& message)
{
    TFormStatus::ShowStatus(message);
}

void TWidgetUserInterface::UpdateStatus(const QString& message)
{
    TFormStatus::UpdateStatus(message);
}

void TWidgetUserInterface::CloseStatus()
{
    TFormStatus::CloseStatus();
}

bool TWidgetUserInterface::StatusCancelled()
{
    return TFormStatus::StatusCancelled();
}

void TWidgetUserInterface::BusyCursor()
{
    TFormStatus::BusyCursor();
}

void TWidgetUserInterface::NormalCursor()
{
    TFormStatus::NormalCursor();
}

QString TWidgetUserInterface::PromptInput(
    const QString& prompt, int maxLength, const QString& mask, const QString& defaultValue)
{
    return TFormPrompt::PromptInput(prompt, maxLength, mask, defaultValue);
}

void TWidgetUserInterface::ProcessEvents()
{
    QCoreApplication::processEvents();
}

} // namespace vmr::ui
