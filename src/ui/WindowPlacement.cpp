#include "ui/WindowPlacement.h"

#include "common/TIniFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace vmr::ui {

namespace {

constexpr int ScreenMargin = 40;

bool Sizeable(const QWidget* form)
{
    return form->minimumSize() != form->maximumSize()
        && !form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

QSize ScreenSize(const QWidget* form)
{
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

} // namespace

QRect FitPlacement(const QRect& stored, const QSize& screen, bool sizeable)
{
    int top = stored.top();
    int left = stored.left();
    int width = stored.width();
    int height = stored.height();
    if (top > screen.height() - ScreenMargin || top < 0)
        top = 0;
    if (left > screen.width() - ScreenMargin || left < 0)
        left = 0;
    if (sizeable) {
        if (height > screen.height() - ScreenMargin)
            height = screen.height();
        if (height < screen.height() / 6.0)
            height = static_cast<int>(std::lround(screen.height() / 6.0));
        if (width > screen.width() - ScreenMargin)
            width = screen.width();
        if (width < screen.width() / 8.0)
            width = static_cast<int>(std::lround(screen.width() / 8.0));
    }
    return QRect(left, top, width, height);
}

void RestorePlacement(const QString& iniFile, const QString& section, QWidget* form)
{
    if (!form)
        return;
    const common::TIniFile ini(iniFile);
    if (!ini.SectionExists(section))
        return;
    const bool sizeable = Sizeable(form);
    QRect bounds(ini.ReadInteger(section, QStringLiteral("left"), 0),
        ini.ReadInteger(section, QStringLiteral("top"), 0), form->width(), form->height());
    if (sizeable) {
        const int width = ini.ReadInteger(section, QStringLiteral("width"), 0);
        const int height = ini.ReadInteger(section, QStringLiteral("height"), 0);
        if (width > 0)
            bounds.setWidth(width);
        if (height > 0)
            bounds.setHeight(height);
    }
    bounds = FitPlacement(bounds, ScreenSize(form), sizeable);
    // The inner bounds, as saved: a window frame added again at each opening would move
    // the window by its title bar every time.
    form->setGeometry(QRect(bounds.topLeft(), sizeable ? bounds.size() : form->size()));
    if (ini.ReadBool(section, QStringLiteral("maximized"), false))
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
}

void SavePlacement(const QString& iniFile, const QString& section, QWidget* form)
{
    if (!form)
        return;
    const bool maximized = form->isMaximized();
    const QRect bounds = maximized ? form->normalGeometry() : form->geometry();
    common::TIniFile ini(iniFile);
    ini.WriteInteger(section, QStringLiteral("top"), bounds.top());
    ini.WriteInteger(section, QStringLiteral("left"), bounds.left());
    ini.WriteInteger(section, QStringLiteral("width"), bounds.width());
    ini.WriteInteger(section, QStringLiteral("height"), bounds.height());
    ini.WriteBool(section, QStringLiteral("maximized"), maximized);
    ini.UpdateFile();
}

} // namespace vmr::ui
