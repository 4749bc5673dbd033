#pragma once

#include "TPageHeader.h"
#include "TPrintParameter.h"
#include "TRTFVariables.h"

#include <QTextDocument>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace vmr::reports {

// Header and Footer are on every page the others do not claim; EvenHeader and EvenFooter
// are the left-hand pages' (RTF's \headerl and \footerl), used with facing pages only.
enum class THeaderFooterKind { Header, Footer, FirstHeader, FirstFooter, EvenHeader, EvenFooter };

// Footnotes go to the bottom of the page of their reference, endnotes to the end of the text.
enum class TNoteKind { Footnote, Endnote };

// How the automatic numbers of one kind of note count: from Start, in Format (the RTF list
// number formats: 0 decimal, 1/2 upper/lower roman, 3/4 upper/lower letter).
struct TNoteNumbering {
    int Start = 1;
    int Format = 0;
    bool operator==(const TNoteNumbering&) const = default;
};

// One report: the body text, the header and footer texts, the page set-up, the print
// parameters and the document variables. How text attributes Qt has no name for are kept
// in the QTextDocuments is described in DocumentProperties.h.
class TReportDocument {
public:
    TReportDocument();
    ~TReportDocument();
    TReportDocument(const TReportDocument&) = delete;
    TReportDocument& operator=(const TReportDocument&) = delete;

    QTextDocument& Body() { return *FBody; }
    const QTextDocument& Body() const { return *FBody; }

    // The header or footer text of that kind, nullptr when the report has none.
    QTextDocument* HeaderFooter(THeaderFooterKind kind) const;
    // The text of that kind, created empty (with the body's default font) when absent.
    QTextDocument& EnsureHeaderFooter(THeaderFooterKind kind);
    void RemoveHeaderFooter(THeaderFooterKind kind);
    bool HasHeaderOrFooter() const;

    // RTF's title-page rule (\titlepg): page 1 takes the first-page header and footer, and
    // has none when those are absent; the other pages take the ordinary ones.
    bool TitlePage() const { return FTitlePage; }
    void SetTitlePage(bool on) { FTitlePage = on; }
    // RTF's facing pages (\facingp): even pages take the even header and footer.
    bool FacingPages() const { return FFacingPages; }
    void SetFacingPages(bool on) { FFacingPages = on; }
    // RTF's \sprsspbf: a paragraph that starts a page after a manual page or column break leaves
    // out its space above, as it does after a page break of its own; without it the space stays.
    bool SuppressSpaceAfterBreaks() const { return FSuppressSpaceAfterBreaks; }
    void SetSuppressSpaceAfterBreaks(bool on) { FSuppressSpaceAfterBreaks = on; }
    QTextDocument* HeaderForPage(int page) const;
    QTextDocument* FooterForPage(int page) const;

    // The headers and footers of the sections after the first, by section number (from 1,
    // TSectionSetup::Number); section 0 is the first section, whose texts are those above.
    // The section's own text of that kind, nullptr when it has none.
    QTextDocument* SectionHeaderFooter(int section, THeaderFooterKind kind) const;
    QTextDocument& EnsureSectionHeaderFooter(int section, THeaderFooterKind kind);
    void RemoveSectionHeaderFooter(int section, THeaderFooterKind kind);
    // The text of that kind the section shows: its own, else the one of the section before
    // it (Word's "linked to previous"), down to the first section's.
    QTextDocument* LinkedHeaderFooter(int section, THeaderFooterKind kind) const;
    // For a page of the report (page counts from the report's start) in that section;
    // titlePage: the page is the first of a section with a title page.
    QTextDocument* SectionHeaderForPage(int section, int page, bool titlePage) const;
    QTextDocument* SectionFooterForPage(int section, int page, bool titlePage) const;
    // Every header and footer text, the first section's first.
    std::vector<QTextDocument*> AllHeadersAndFooters() const;

    // Footnotes and endnotes. A note's reference in a text is the character that carries
    // its index (see DocumentProperties.h); the note's own text is a document of its own.
    int AddNote(TNoteKind kind);
    int NoteCount() const { return static_cast<int>(FNotes.size()); }
    // index must be below NoteCount().
    QTextDocument& Note(int index) const;
    TNoteKind NoteKind(int index) const;
    void SetNoteKind(int index, TNoteKind kind);
    TNoteNumbering FootnoteNumbering;
    TNoteNumbering EndnoteNumbering;

    TPageHeader Header;
    TPrintParameter PrintParameter;
    TRTFVariables RTFVariables;

    // Set by every change of the body text and by SetModified.
    bool Modified() const;
    void SetModified(bool modified);

    // Empties the texts, drops headers, footers and variables, and resets the page set-up
    // and print parameters to their defaults.
    void Clear();

    // The font text takes where it sets none; header and footer texts share it.
    QFont DefaultFont() const { return FBody->defaultFont(); }
    void SetDefaultFont(const QFont& font);

private:
    static std::unique_ptr<QTextDocument> NewText(const QFont& font);

    QTextDocument* HeaderFooterForPage(int section, int page, bool titlePage, THeaderFooterKind first,
        THeaderFooterKind even, THeaderFooterKind other) const;

    struct TNote {
        std::unique_ptr<QTextDocument> Text;
        TNoteKind Kind;
    };

    std::unique_ptr<QTextDocument> FBody;
    using THeaderFooterSet = std::array<std::unique_ptr<QTextDocument>, 6>;
    THeaderFooterSet FHeaderFooter;
    std::map<int, THeaderFooterSet> FSectionHeaderFooter;
    std::vector<TNote> FNotes;
    bool FTitlePage = false;
    bool FFacingPages = false;
    bool FSuppressSpaceAfterBreaks = false;
    bool FModified = false;
};

} // namespace vmr::reports
