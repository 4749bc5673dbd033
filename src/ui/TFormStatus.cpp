/*
 * Keeps one waiting window for long work, reached through static functions that share a single
 * pointer to it. ShowStatus creates and centres the window, UpdateStatus changes its text,
 * StatusCancelled is polled for a click on Cancel, and CloseStatus deletes the window and restores
 * the cursor. While the caller's work holds the event loop, the timer and the clicks get their
 * turn when these functions process pending events.
 */
#include "ui/TFormStatus.h"

#include "common/TextUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace vmr::ui {

namespace {

// Becomes null by itself when the dialog is deleted, so the tests on it never meet a dangling
// pointer.
QPointer<TFormStatus> gStatus;

// Handlers of other queued events run inside this call too, so callers must be ready for re-entry.
void ProcessPending()
{
    QCoreApplication::processEvents();
}

} // namespace

TFormStatus::TFormStatus()
    : QDialog(nullptr,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
            | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormStatus"));
    setWindowTitle(QStringLiteral("Status"));
    setMinimumSize(230, 80);
    resize(523, 203);

    auto* pnlBase = new QFrame(this);
    pnlBase->setObjectName(QStringLiteral("pnlBase"));
    pnlBase->setFrameShape(QFrame::StyledPanel);
    pnlBase->setFrameShadow(QFrame::Sunken);
    FMemo = new QPlainTextEdit(pnlBase);
    FMemo->setObjectName(QStringLiteral("edtMemo"));
    FMemo->setReadOnly(true);
    FMemo->setFrameShape(QFrame::NoFrame);
    FMemo->setPlainText(QStringLiteral("Memo1"));
    FMemo->viewport()->setAutoFillBackground(false);
    cxProgressBar = new QProgressBar(pnlBase);
    cxProgressBar->setObjectName(QStringLiteral("cxProgressBar"));
    cxProgressBar->setRange(0, 100);
    cxProgressBar->setValue(0);
    cxProgressBar->setTextVisible(false);
    cxProgressBar->setMaximumHeight(12);
    auto* panelLayout = new QVBoxLayout(pnlBase);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    panelLayout->addWidget(FMemo, 1);
    panelLayout->addWidget(cxProgressBar);

    chkDisplayOnTop = new QCheckBox(QStringLiteral("Display On Top "), this);
    chkDisplayOnTop->setObjectName(QStringLiteral("chkDisplayOnTop"));
    chkDisplayOnTop->setChecked(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setMinimumSize(90, 25);
    // Keeps Enter in the dialog from pressing Cancel.
    btnCancel->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkDisplayOnTop);
    bottom->addStretch(1);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->addWidget(pnlBase, 1);
    layout->addLayout(bottom);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, &TFormStatus::Timer1Timer);
    connect(btnCancel, &QPushButton::clicked, this, &TFormStatus::btnCancelClick);
    connect(chkDisplayOnTop, &QCheckBox::clicked, this, &TFormStatus::chkDisplayOnTopClick);
}

void TFormStatus::ShowStatus(const QString& message)
{
    // While the window is visible the new message is dropped; UpdateStatus is the call that
    // replaces it. A window that exists but is hidden is deleted and built anew.
    if (gStatus && gStatus->isVisible())
        return;
    delete gStatus.data();
    BusyCursor();
    gStatus = new TFormStatus;
    gStatus->SetMessage(message);
    // Subtracting the window's own centre gives its top left corner: 959,519 less 261,101 puts it
    // at 698,418.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        gStatus->move(screen->availableGeometry().center() - gStatus->rect().center());
    gStatus->show();
    ProcessPending();
}

void TFormStatus::UpdateStatus(const QString& message)
{
    if (!gStatus) {
        ShowStatus(message);
        return;
    }
    gStatus->SetMessage(message);
    gStatus->ShowMessage();
    // A click counts until the next update, so the work has to poll StatusCancelled before it
    // reports its next step.
    gStatus->FCancelRequested = false;
    ProcessPending();
}

void TFormStatus::CloseStatus()
{
    if (!gStatus)
        return;
    gStatus->hide();
    delete gStatus.data();
    gStatus = nullptr;
    NormalCursor();
    ProcessPending();
}

bool TFormStatus::StatusCancelled()
{
    return gStatus && gStatus->FCancelRequested;
}

void TFormStatus::BusyCursor()
{
    // Changing the top cursor instead of pushing another keeps the override stack from growing
    // with repeated calls.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
    ProcessPending();
}

void TFormStatus::NormalCursor()
{
    // Empties the whole override stack, including cursors that other code pushed.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    ProcessPending();
}

TFormStatus* TFormStatus::Current()
{
    return gStatus.data();
}

QString TFormStatus::MemoText() const
{
    return FMemo->toPlainText();
}

void TFormStatus::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FProgress = 0;
    Timer1->start();
    ShowMessage();
}

void TFormStatus::Timer1Timer()
{
    ++FProgress;
    if (FProgress > 100)
        FProgress = 1;
    // The counter runs from 1 to 100 and the bar shows one more, capped at its maximum: 1 shows 2,
    // 99 and 100 both show 100, then it wraps.
    cxProgressBar->setValue(qMin(FProgress + 1, cxProgressBar->maximum()));
}

void TFormStatus::btnCancelClick()
{
    FCancelRequested = true;
}

void TFormStatus::chkDisplayOnTopClick()
{
    // Changing a window flag hides the window, so its visibility is read first. Showing it again
    // passes through showEvent, which restarts the progress count.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, chkDisplayOnTop->isChecked());
    if (visible)
        show();
}

void TFormStatus::SetMessage(const QString& message)
{
    FMessage = message;
}

void TFormStatus::ShowMessage()
{
    if (!FMessage.contains(QLatin1Char('|'))) {
        FMemo->setPlainText(FMessage);
    } else {
        // With a bar in the message the first field becomes the title and the second the text;
        // without one the earlier title stays.
        setWindowTitle(common::FieldOf(FMessage, 1, QLatin1Char('|')));
        FMemo->setPlainText(common::FieldOf(FMessage, 2, QLatin1Char('|')));
    }
    repaint();
}

} // namespace vmr::ui
