/*
 * Checks words and running text with Hunspell and keeps the user's words, auto-correct pairs and
 * option bits in files of one folder. Setup has to run first: it sets the folder the file paths
 * are built from, reads or creates the files and fills the engine. Words cuts a text into pieces,
 * and NextProblem passes them to IsCorrect, which asks the ignored words and the options before
 * the engine. AddWord and SetCustomWords update the word list, its file and the engine. Without an
 * engine words count as correct, while the files and auto-correction go on working.
 */
#include "TSpellChecker.h"

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/TIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <hunspell/hunspell.hxx>

namespace vmr::reports {

namespace {

const QString ConfigName = QStringLiteral("velmora");
const QString OptionsKey = QStringLiteral("Options");

// At least MinCustomDictionarySize bytes, so that the set-up never takes the file for one
// to be started anew.
const QByteArray CustomHeader
    = "# Velmora custom dictionary: the words a user added to the spell checker of the report "
      "editor, one word a line, in UTF-8. Lines starting with # are comments.\n";
const QByteArray AutoCorrectHeader
    = "# Velmora auto-correct list: one wrong=right pair a line, in UTF-8; a word typed as the "
      "left side is replaced by the right side when live correction is on.\n";

const QString MedicalWordList = QStringLiteral("en_med_glut.dic");

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool IsApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// Trimming also removes the "\r" of files with Windows line ends. A file that cannot be opened
// gives an empty list, not an error.
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')))
            lines.append(text);
    }
    return lines;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw common::Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// A word fit for a file of one word a line.
bool IsSingleWord(const QString& word)
{
    // ReadLines drops lines starting with "#" as comments, so such a word would be lost at the
    // next set-up.
    if (word.isEmpty() || word.startsWith(QLatin1Char('#')))
        return false;
    for (const QChar c : word)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

TSpellChecker::TSpellChecker() = default;
TSpellChecker::~TSpellChecker() = default;

void TSpellChecker::Setup(const QString& dictionaryFolder1, const QString& dictionaryFolder2,
    const QString& filesFolder, bool ukEnglish)
{
    FFilesFolder = filesFolder;
    if (!QDir().mkpath(filesFolder))
        throw common::Exception(QStringLiteral("Cannot create the spelling folder %1").arg(filesFolder));

    // Has to come before LoadCustomDictionary, which finds the removed file missing and writes a
    // new one with just the header.
    if (common::FileSizeOf(CustomDictionaryFile()) < MinCustomDictionarySize)
        QFile::remove(CustomDictionaryFile());
    LoadCustomDictionary();

    const bool stored = QFileInfo::exists(ConfigFile());
    if (stored) {
        const common::TIniFile config(ConfigFile());
        FOptions = static_cast<std::uint16_t>(config.ReadInteger(ConfigName, OptionsKey, NewOptions));
    } else {
        // NewOptions is 2587 = 2048 + 512 + 16 + 8 + 2 + 1, so ConfirmOnAdd, PromptRepeated,
        // IgnoreNumbers, CorrectAsType and LiveSpell start on, while IgnoreUpper, SuggestMainOnly
        // and CorrectDualCaps start off.
        FOptions = NewOptions;
    }
    StoreConfiguration();

    FDictionaryFolders.clear();
    for (const QString& folder : {dictionaryFolder1, dictionaryFolder2})
        if (!folder.isEmpty())
            FDictionaryFolders.append(folder);
    FMainDictionary = ukEnglish ? QStringLiteral("dictionaryUK.adm") : QStringLiteral("dictionary.adm");
    const QString base = ukEnglish ? QStringLiteral("en_GB") : QStringLiteral("en_US");
    // A repeated Setup drops the old engine first, so a dictionary of the earlier language does
    // not stay in use when the new one is not found.
    FEngine.reset();
    FMedical = false;
    for (const QString& folder : FDictionaryFolders) {
        const QDir dir(folder);
        const QString aff = dir.filePath(base + QStringLiteral(".aff"));
        const QString dic = dir.filePath(base + QStringLiteral(".dic"));
        // Hunspell needs the affix rules and the word list together, so a folder holding just one
        // of them is passed over for the next.
        if (QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
            FEngine = std::make_unique<Hunspell>(
                QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
            break;
        }
    }
    if (FEngine) {
        // Must be set before the custom words are added below, because Encoded chooses their bytes
        // by it.
        FUtf8 = QByteArray(FEngine->get_dic_encoding()).toUpper() == "UTF-8";
        // The medical list is searched for on its own, so it may come from another folder than the
        // main dictionary. add_dic returns 0 on success.
        for (const QString& folder : FDictionaryFolders) {
            const QString medical = QDir(folder).filePath(MedicalWordList);
            if (QFileInfo::exists(medical)) {
                FMedical = FEngine->add_dic(QFile::encodeName(medical).constData()) == 0;
                break;
            }
        }
        for (const QString& word : FCustomWords)
            FEngine->add(Encoded(word));
    }
    LoadAutoCorrect();
}

QString TSpellChecker::MissingDictionaryMessage() const
{
    if (FEngine)
        return {};
    // The four-argument arg replaces the markers in one pass, so a "%1" inside a folder name is
    // left alone.
    return QStringLiteral(
        "Spell checking is not available: the dictionary \"%1\" (%2) is not installed in %3. "
        "Install the package %4 and open the editor again.")
        .arg(FMainDictionary,
            FMainDictionary == QLatin1String("dictionaryUK.adm") ? QStringLiteral("en_GB")
                                                                 : QStringLiteral("en_US"),
            FDictionaryFolders.join(QStringLiteral(", ")),
            FMainDictionary == QLatin1String("dictionaryUK.adm") ? QStringLiteral("hunspell-en-gb")
                                                                 : QStringLiteral("hunspell-en-us"));
}

QString TSpellChecker::ConfigFile() const
{
    return QDir(FFilesFolder).filePath(QStringLiteral("spell.cfg"));
}

QString TSpellChecker::CustomDictionaryFile() const
{
    return QDir(FFilesFolder).filePath(QStringLiteral("custom.adu"));
}

QString TSpellChecker::AutoCorrectFile() const
{
    return QDir(FFilesFolder).filePath(QStringLiteral("custom.adl"));
}

void TSpellChecker::StoreConfiguration()
{
    common::TIniFile config(ConfigFile());
    config.WriteInteger(ConfigName, OptionsKey, FOptions);
    config.UpdateFile();
}

std::string TSpellChecker::Encoded(const QString& word) const
{
    QString plain = word;
    // The typographic apostrophe becomes the plain one, so both spellings of "don't" reach the
    // engine as the same word.
    plain.replace(QChar(0x2019), QLatin1Char('\''));
    // A dictionary whose encoding is not UTF-8 is served in Latin-1. Decoded has to make the same
    // choice, or suggestions with accents come back garbled.
    return (FUtf8 ? plain.toUtf8() : plain.toLatin1()).toStdString();
}

QString TSpellChecker::Decoded(const std::string& word) const
{
    const QByteArray bytes = QByteArray::fromStdString(word);
    return FUtf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

bool TSpellChecker::IsCorrect(const QString& word) const
{
    // Ignored words are compared exactly as written, so ignoring "Foo" does not pass "foo".
    if (word.isEmpty() || !FEngine || FIgnored.contains(word))
        return true;
    bool letters = false;
    bool lower = false;
    bool digits = false;
    for (const QChar c : word) {
        letters |= c.isLetter();
        lower |= c.isLower();
        digits |= c.isDigit();
    }
    // Pieces without a letter, such as "2024" or "_", are no words to spell.
    if (!letters)
        return true;
    // The test is for a missing lower-case letter: "MRI" and "T2" pass, while "MRIs" goes on to
    // the engine.
    if (Option(TSpellOption::IgnoreUpper) && !lower)
        return true;
    if (Option(TSpellOption::IgnoreNumbers) && digits)
        return true;
    return FEngine->spell(Encoded(word));
}

QStringList TSpellChecker::Suggest(const QString& word) const
{
    QStringList suggestions;
    if (!FEngine)
        return suggestions;
    for (const std::string& suggestion : FEngine->suggest(Encoded(word))) {
        const QString text = Decoded(suggestion);
        // The engine does not tell which list a suggestion came from, so the user's words are
        // filtered out here by comparing them without regard to case.
        if (Option(TSpellOption::SuggestMainOnly) && FCustomWords.contains(text, Qt::CaseInsensitive))
            continue;
        suggestions.append(text);
    }
    return suggestions;
}

void TSpellChecker::AddWord(const QString& word)
{
    const QString added = word.trimmed();
    if (!IsSingleWord(added))
        return;
    // Done before the duplicate test, so a word already in the list is still accepted by the
    // engine.
    if (FEngine)
        FEngine->add(Encoded(added));
    if (FCustomWords.contains(added))
        return;
    FCustomWords.append(added);
    // When the file has gone since set-up, it is written whole, with the header and the full list;
    // otherwise the new word is appended and the rest stays untouched.
    if (!QFileInfo::exists(CustomDictionaryFile())) {
        WriteCustomDictionary();
        return;
    }
    QFile file(CustomDictionaryFile());
    if (!file.open(QIODevice::Append) || file.write(added.toUtf8() + '\n') < 0 || !file.flush())
        throw common::Exception(
            QStringLiteral("Cannot write %1: %2").arg(CustomDictionaryFile(), file.errorString()));
}

void TSpellChecker::IgnoreAll(const QString& word)
{
    FIgnored.insert(word);
}

void TSpellChecker::SetCustomWords(const QStringList& words)
{
    // The old list is kept to find out which words the engine has to forget.
    const QStringList before = FCustomWords;
    FCustomWords.clear();
    for (const QString& word : words) {
        const QString added = word.trimmed();
        if (IsSingleWord(added) && !FCustomWords.contains(added))
            FCustomWords.append(added);
    }
    // Written before the engine changes, so if this throws, the engine still has its former words.
    WriteCustomDictionary();
    if (!FEngine)
        return;
    // Removal comes before adding because two list entries can be one engine word. When "don’t" is
    // replaced by "don't", the removal takes out "don't" and the loop after it puts the word back.
    for (const QString& word : before)
        if (!FCustomWords.contains(word))
            FEngine->remove(Encoded(word));
    for (const QString& word : FCustomWords)
        FEngine->add(Encoded(word));
}

void TSpellChecker::LoadCustomDictionary()
{
    FCustomWords.clear();
    if (!QFileInfo::exists(CustomDictionaryFile())) {
        WriteCustomDictionary();
        return;
    }
    for (const QString& word : ReadLines(CustomDictionaryFile()))
        if (IsSingleWord(word) && !FCustomWords.contains(word))
            FCustomWords.append(word);
}

void TSpellChecker::WriteCustomDictionary() const
{
    QByteArray bytes = CustomHeader;
    for (const QString& word : FCustomWords)
        bytes += word.toUtf8() + '\n';
    WriteWholeFile(CustomDictionaryFile(), bytes);
}

void TSpellChecker::LoadAutoCorrect()
{
    FAutoCorrect.clear();
    if (!QFileInfo::exists(AutoCorrectFile())) {
        WriteWholeFile(AutoCorrectFile(), AutoCorrectHeader);
        return;
    }
    for (const QString& line : ReadLines(AutoCorrectFile())) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines with nothing before it (0). The split is at the
        // first "=", so "a=b=c" turns "a" into "b=c".
        if (equals <= 0)
            continue;
        const QString wrong = line.left(equals).trimmed();
        const QString right = line.mid(equals + 1).trimmed();
        if (!wrong.isEmpty() && !right.isEmpty())
            FAutoCorrect.emplace_back(wrong, right);
    }
}

QString TSpellChecker::AutoCorrection(const QString& word) const
{
    if (word.isEmpty())
        return {};
    if (Option(TSpellOption::CorrectAsType)) {
        // The pairs are tried in file order and the first match wins. LoadAutoCorrect keeps both
        // sides non-empty, so front() is valid here and an empty result can stand for no change.
        for (const auto& [wrong, right] : FAutoCorrect) {
            if (word == wrong)
                return right;
            // "Teh" at a sentence's start becomes "The".
            if (word.front().isUpper() && word.compare(wrong, Qt::CaseInsensitive) == 0
                && wrong.front().isLower())
                return right.front().toUpper() + right.mid(1);
        }
    }
    // "THe" becomes "The". "THE" stays because its third letter is not lower case, and "CT"
    // because it is shorter than three characters.
    if (Option(TSpellOption::CorrectDualCaps) && word.size() >= 3 && word[0].isUpper() && word[1].isUpper()) {
        bool restLower = true;
        for (qsizetype i = 2; i < word.size(); ++i)
            restLower &= word[i].isLower();
        if (restLower)
            return word.front() + word.mid(1).toLower();
    }
    return {};
}

std::vector<std::pair<int, int>> TSpellChecker::Words(const QString& text)
{
    std::vector<std::pair<int, int>> words;
    const int size = static_cast<int>(text.size());
    int i = 0;
    while (i < size) {
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        const int start = i;
        // An apostrophe joins only with a letter on both sides: "It's 5'" gives (0, 4) and (5, 1).
        // Reading text[i - 1] is within range, since the first character of a piece is a word
        // character and i has moved past it.
        while (i < size
            && (IsWordChar(text[i])
                || (IsApostrophe(text[i]) && i + 1 < size && text[i + 1].isLetter()
                    && text[i - 1].isLetter())))
            ++i;
        words.emplace_back(start, i - start);
    }
    return words;
}

std::optional<TSpellChecker::TFinding> TSpellChecker::NextProblem(const QString& text, int from) const
{
    QString previous;
    int previousEnd = -1;
    // Starts at the beginning of the text even for a later from, so the word before from is known.
    // In "the the" with from 4, the second "the" is still found as repeated.
    for (const auto& [start, length] : Words(text)) {
        const QString word = text.mid(start, length);
        if (start >= from) {
            // Just white space may lie between the two: "the The" is a repeat, "No. No" is not,
            // and neither is "5 5", which has no letter. This test comes before spelling, so a
            // misspelt repeat is reported as Repeated.
            if (Option(TSpellOption::PromptRepeated) && previousEnd >= 0
                && previous.compare(word, Qt::CaseInsensitive) == 0
                && text.mid(previousEnd, start - previousEnd).trimmed().isEmpty()
                && std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); }))
                return TFinding{start, length, TProblem::Repeated};
            if (!IsCorrect(word))
                return TFinding{start, length, TProblem::Misspelt};
        }
        previous = word;
        previousEnd = start + length;
    }
    return std::nullopt;
}

} // namespace vmr::reports
