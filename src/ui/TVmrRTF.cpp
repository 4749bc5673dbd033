#include "ui/TVmrRTF.h"

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/MachineInfo.h"
#include "common/StartupSettings.h"
#include "data/EDatabaseError.h"
#include "reports/model/PictureFiles.h"
#include "reports/site/TWPConverter.h"
#include "ui/TEditCommand.h"
#include "ui/TReportEditingCommands.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <algorithm>

namespace vmr::ui {

namespace {

using C = TEditCommand;

constexpr C kSiteCommands[] = {C::SitePageLayout, C::NextIncompleteMarker, C::FitToPage, C::SiteTabStop,
    C::LinkedPicture, C::InsertFile, C::IncompleteMarker, C::SitePicture1, C::SitePicture2,
    C::OrderAndExamLines, C::SiteNormal};

} // namespace

TVmrRTF::TVmrRTF(QWidget* parent) : TVmrRTFBase(parent), FLayout(Report(), FRules)
{
}

void TVmrRTF::ExecuteCommand(int command, bool& handled)
{
    if (std::find(std::begin(kSiteCommands), std::end(kSiteCommands), static_cast<C>(command))
        == std::end(kSiteCommands)) {
        TVmrRTFBase::ExecuteCommand(command, handled);
        return;
    }
    handled = true;
    try {
        RunSiteCommand(command);
    } catch (const data::EDatabaseError& error) {
        // Left alone, a database error would end the program; here it is this command's.
        throw common::EVmrError(error.Message());
    }
}

void TVmrRTF::RunSiteCommand(int command)
{
    switch (static_cast<C>(command)) {
    case C::SitePageLayout:
        setReadOnly(false);
        if (FLayout.ApplyPageLayout(true))
            ReformatAll();
        return;
    case C::NextIncompleteMarker:
        FindNextIncMarker(true);
        return;
    case C::FitToPage:
        FitToPage();
        return;
    case C::SiteTabStop:
        FLayout.ApplyDefaultTabStop();
        ReformatAll();
        return;
    case C::LinkedPicture:
        InsertSiteFolderPicture();
        return;
    case C::InsertFile:
        InsertFile();
        return;
    case C::IncompleteMarker: {
        QTextCursor cursor = textCursor();
        setCurrentCharFormat(
            FLayout.InsertIncMarker(cursor, TReportEditingCommands::VisibleFormat(currentCharFormat())));
        setTextCursor(cursor);
        return;
    }
    case C::SitePicture1:
    case C::SitePicture2: {
        QTextCursor cursor = textCursor();
        FLayout.InsertSitePicture(cursor, static_cast<C>(command) == C::SitePicture1 ? 1 : 2);
        return;
    }
    case C::OrderAndExamLines:
        InsertText(FLayout.OrderAndExamLines());
        return;
    case C::SiteNormal: {
        // The same as the base's Normal command.
        bool handled = false;
        TVmrRTFBase::ExecuteCommand(static_cast<int>(C::Normal), handled);
        return;
    }
    default:
        return;
    }
}

void TVmrRTF::FitToPage()
{
    setReadOnly(false);
    auto finish = [this] {
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
        Commands().RemoveTrailingEmptyLines();
        cursor.movePosition(QTextCursor::End);
        setTextCursor(cursor);
        SetModified(true);
    };
    try {
        FLayout.FitToPage();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TVmrRTF::FindNextIncMarker(bool positionPlayer)
{
    const QTextCursor found
        = FLayout.FindNextIncMarker(textCursor(), Commands().FFindStarted, positionPlayer);
    if (found.isNull())
        return;
    setTextCursor(found);
    QTextCharFormat typing = currentCharFormat();
    const QTextCharFormat marker = found.charFormat();
    const QFont fallback = Report().DefaultFont();
    typing.setFontFamilies(marker.hasProperty(QTextFormat::FontFamilies)
            ? marker.fontFamilies().toStringList()
            : QStringList{fallback.family()});
    typing.setFontPointSize(marker.fontPointSize() > 0 ? marker.fontPointSize() : fallback.pointSizeF());
    setCurrentCharFormat(typing);
}

void TVmrRTF::InsertSiteFolderPicture()
{
    const QString folder = FLayout.SitePictureFolder();
    if (folder.isEmpty())
        return;
    setReadOnly(false);
    const QString chosen = ChooseFile(
        QStringLiteral("Insert Picture"), folder, QStringLiteral("Graphic Files (*.bmp *.jpg *.BMP *.JPG)"));
    if (chosen.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    reports::InsertPictureFile(cursor, FLayout.TakeSitePicture(chosen), true);
    SetModified(true);
}

void TVmrRTF::InsertFile()
{
    setReadOnly(false);
    const QString chosen = ChooseFile(QStringLiteral("Insert File"), QString(),
        QStringLiteral(
            "RTF Files (*.rtf *.RTF);;Text Files (*.txt *.TXT);;HTML Files (*.htm);;All Files (*)"));
    if (chosen.isEmpty())
        return;
    LoadWithOptions(chosen, reports::TSiteLayout::InsertFileOptions(), false);
    FLayout.ApplySiteFontToAll();
    SetModified(true);
}

void TVmrRTF::InsertText(const QString& text)
{
    if (text.isEmpty())
        return;
    setReadOnly(false);
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    const QStringList lines = text.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        cursor.insertText(line);
        cursor.insertBlock();
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    SetModified(true);
}

QString TVmrRTF::ChooseFile(const QString& title, const QString& folder, const QString& filter)
{
    // Qt's own dialog never changes the process's current folder.
    return QFileDialog::getOpenFileName(this, title, folder, filter);
}

void TVmrRTF::SaveAs(const QString& fileName, int kind, const QString& format)
{
    const auto site = kind == 2 ? FLayout.Site() : std::nullopt;
    if (!site || !site->Convert) {
        TVmrRTFBase::SaveAs(fileName, kind, format);
        return;
    }
    const QString temporary
        = common::AddBackslash(common::gTempPath.isEmpty() ? common::TempDirectory() : common::gTempPath)
        + QStringLiteral("wpconv.tmp");
    TVmrRTFBase::SaveAs(temporary, 0, QString());
    try {
        reports::TWPConverter::Instance().Convert(QStringLiteral("RTF"), temporary, QStringLiteral("ASC-D"),
            fileName, QString(), common::TempDirectory(), QString());
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    QFile::remove(temporary);
}

void TVmrRTF::SetWordSplitting(bool on)
{
    const QString characters = reports::TSiteLayout::WordSplittingCharacters(QDir::currentPath());
    for (const QChar c : characters) {
        if (on)
            FWordDelimiters.insert(c);
        else
            FWordDelimiters.remove(c);
    }
}

void TVmrRTF::SetViewMode(int mode, int reserved)
{
    TVmrRTFBase::SetViewMode(mode, reserved);
    SetProtectedTextColor(mode == 2 || mode == 6 ? QColor(Qt::black) : QColor(0, 0, 128));
    if (mode == 6) {
        setReadOnly(false);
        const int orphanLines = FLayout.ApplyPrintLayout(reserved);
        if (orphanLines > 0) {
            FRules.FOrphanLines = orphanLines;
            Commands().EnforceOrphanControl();
        }
        ReformatAll();
    } else if (mode == 7) {
        Report().PrintParameter.PrintHeaderFooter = reports::TPrintHeaderFooter::wprOnAllPages;
    }
}

} // namespace vmr::ui
