#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vmr::ui {

// The one non-modal waiting window of the process: a message, a bar that keeps moving
// while the work goes on, and a Cancel button that long operations poll. It is reached
// through the static operations only, so at most one exists.
class TFormStatus : public QDialog {
    Q_OBJECT

public:
    static void ShowStatus(const QString& message);
    static void UpdateStatus(const QString& message);
    static void CloseStatus();
    static bool StatusCancelled();
    static void BusyCursor();
    static void NormalCursor();

    // The open window, or nullptr.
    static TFormStatus* Current();

    QString Message() const { return FMessage; }
    QString MemoText() const;
    int Progress() const { return FProgress; }
    bool CancelRequested() const { return FCancelRequested; }

    QCheckBox* chkDisplayOnTop;
    QPushButton* btnCancel;
    QProgressBar* cxProgressBar;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void Timer1Timer();
    void btnCancelClick();
    void chkDisplayOnTopClick();

private:
    TFormStatus();

    void SetMessage(const QString& message);
    void ShowMessage();

    QPlainTextEdit* FMemo;
    QString FMessage;
    int FProgress = 0;
    bool FCancelRequested = false;
};

} // namespace vmr::ui
