#pragma once

#include <QString>
#include <memory>

class QDirIterator;

namespace vmr::common {

// One directory search, as FindFirstName and FindNextName walk it. A pattern is a folder
// and a name that may hold the wildcards "*" and "?"; wildcard names compare without
// regard to letter case (the names returned are the real ones), a name without wildcards
// must exist exactly as written. Hidden entries are those whose name starts with ".".
class TFileSearch {
public:
    enum class TKinds { PlainFiles, Everything };

    TFileSearch();
    ~TFileSearch();
    TFileSearch(const TFileSearch&) = delete;
    TFileSearch& operator=(const TFileSearch&) = delete;

    // Closes any earlier search and starts this one; the first matching name (without its
    // folder) or the empty text, in which case the search is closed.
    QString First(const QString& pattern, bool includeHidden, TKinds kinds = TKinds::PlainFiles);
    // The next matching name, or the empty text at the end.
    QString Next();
    void Close();
    bool IsOpen() const;

    // Whether a file name matches a wildcard name ("*.*" and a final ".*" also match a name
    // without extension), letter case ignored.
    static bool Matches(const QString& name, const QString& pattern);
    static bool HasWildcards(const QString& text);

private:
    bool Accepts(const QString& name) const;

    std::unique_ptr<QDirIterator> FIterator;
    QString FNamePattern;
    bool FIncludeHidden = false;
    TKinds FKinds = TKinds::PlainFiles;
};

} // namespace vmr::common
