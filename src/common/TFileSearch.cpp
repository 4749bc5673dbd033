#include "common/TFileSearch.h"

#include "common/FileUtils.h"

#include <QDirIterator>
#include <QFileInfo>

namespace vmr::common {

namespace {

bool SameChar(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool WildcardMatch(const QString& name, const QString& pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size()
            && (pattern.at(p) == QLatin1Char('?') || SameChar(pattern.at(p), name.at(n)))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

TFileSearch::TFileSearch() = default;

TFileSearch::~TFileSearch() = default;

QString TFileSearch::First(const QString& pattern, bool includeHidden, TKinds kinds)
{
    Close();
    FNamePattern = FileNameOnly(pattern);
    FIncludeHidden = includeHidden;
    FKinds = kinds;
    if (FNamePattern.isEmpty())
        return QString();
    if (!HasWildcards(FNamePattern)) {
        const QFileInfo info(pattern);
        const bool kindOk = kinds == TKinds::Everything ? info.exists() : info.isFile();
        return kindOk && Accepts(FNamePattern) ? FNamePattern : QString();
    }
    QString folder = DirectoryOf(pattern);
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot;
    if (kinds == TKinds::Everything)
        filters |= QDir::Dirs | QDir::System;
    FIterator = std::make_unique<QDirIterator>(folder, filters);
    const QString name = Next();
    if (name.isEmpty())
        Close();
    return name;
}

QString TFileSearch::Next()
{
    if (!FIterator)
        return QString();
    while (FIterator->hasNext()) {
        FIterator->next();
        const QString name = FIterator->fileName();
        if (Accepts(name))
            return name;
    }
    return QString();
}

void TFileSearch::Close()
{
    FIterator.reset();
}

bool TFileSearch::IsOpen() const
{
    return FIterator != nullptr;
}

bool TFileSearch::Accepts(const QString& name) const
{
    if (!FIncludeHidden && name.startsWith(QLatin1Char('.')))
        return false;
    return !HasWildcards(FNamePattern) || Matches(name, FNamePattern);
}

bool TFileSearch::Matches(const QString& name, const QString& pattern)
{
    if (pattern == QLatin1String("*.*"))
        return true;
    if (WildcardMatch(name, pattern))
        return true;
    return pattern.endsWith(QLatin1String(".*")) && WildcardMatch(name, pattern.chopped(2));
}

bool TFileSearch::HasWildcards(const QString& text)
{
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

} // namespace vmr::common
