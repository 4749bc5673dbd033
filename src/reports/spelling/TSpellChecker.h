#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Hunspell;

namespace vmr::reports {

// The option bits of the spell checker, as "spell.cfg" stores them.
enum class TSpellOption : std::uint16_t {
    LiveSpell = 1,
    CorrectAsType = 2,
    IgnoreUpper = 4,
    IgnoreNumbers = 8,
    SuggestMainOnly = 256,
    PromptRepeated = 512,
    CorrectDualCaps = 1024,
    ConfirmOnAdd = 2048,
    IgnoreDelimiter = 4096,
};

// Spell checking with Hunspell: a main dictionary (with the medical word list when it is
// installed), the user's custom dictionary "custom.adu", the auto-correct list "custom.adl"
// and the options in "spell.cfg", all in the spell-files folder.
class TSpellChecker {
public:
    static constexpr std::uint16_t NewOptions = 2587;
    // A custom dictionary smaller than this is started anew at set-up; ours begin with a
    // header line at least this long, so a user's words are never lost that way.
    static constexpr qint64 MinCustomDictionarySize = 140;

    enum class TProblem { Misspelt, Repeated };
    struct TFinding {
        int Start = 0;
        int Length = 0;
        TProblem Problem = TProblem::Misspelt;
    };

    TSpellChecker();
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker&) = delete;
    TSpellChecker& operator=(const TSpellChecker&) = delete;

    // Reads or creates the files in filesFolder and loads the main dictionary from the first
    // of the two dictionary folders that has it: "dictionaryUK.adm" (en_GB) when ukEnglish,
    // else "dictionary.adm" (en_US). Without a dictionary the checker stays set up but
    // HasDictionary() is false. Raises common::Exception when a file cannot be written.
    void Setup(const QString& dictionaryFolder1, const QString& dictionaryFolder2, const QString& filesFolder,
        bool ukEnglish = false);

    bool HasDictionary() const { return FEngine != nullptr; }
    bool MedicalWordsLoaded() const { return FMedical; }
    QString MainDictionaryName() const { return FMainDictionary; }
    // Why nothing can be checked, for the user; empty when a dictionary is loaded.
    QString MissingDictionaryMessage() const;

    QString FilesFolder() const { return FFilesFolder; }
    QString ConfigFile() const;
    QString CustomDictionaryFile() const;
    QString AutoCorrectFile() const;

    std::uint16_t Options() const { return FOptions; }
    void SetOptions(std::uint16_t options) { FOptions = options; }
    bool Option(TSpellOption option) const { return FOptions & static_cast<std::uint16_t>(option); }
    // Writes the options to "spell.cfg"; raises common::Exception when it cannot.
    void StoreConfiguration();

    // A word is correct when the dictionaries know it or an option or Ignore All passes it.
    bool IsCorrect(const QString& word) const;
    QStringList Suggest(const QString& word) const;
    // Adds the word to the custom dictionary file and accepts it at once.
    void AddWord(const QString& word);
    // Accepts the word until the checker goes away.
    void IgnoreAll(const QString& word);
    QStringList CustomWords() const { return FCustomWords; }
    // Replaces the custom dictionary (its editing dialog).
    void SetCustomWords(const QStringList& words);

    // What typing the word should change it to: its auto-correct entry, or its dual capital
    // put right; empty when nothing. Follows the options.
    QString AutoCorrection(const QString& word) const;

    // Where the words of text are: letters, digits, "_" and apostrophes between letters.
    static std::vector<std::pair<int, int>> Words(const QString& text);
    // The first misspelt word (or repeated word, when that option is on) from position from.
    std::optional<TFinding> NextProblem(const QString& text, int from) const;

private:
    std::string Encoded(const QString& word) const;
    QString Decoded(const std::string& word) const;
    void LoadCustomDictionary();
    void WriteCustomDictionary() const;
    void LoadAutoCorrect();

    std::unique_ptr<Hunspell> FEngine;
    bool FMedical = false;
    bool FUtf8 = true;
    QString FMainDictionary;
    QStringList FDictionaryFolders;
    QString FFilesFolder;
    std::uint16_t FOptions = NewOptions;
    QStringList FCustomWords;
    QSet<QString> FIgnored;
    std::vector<std::pair<QString, QString>> FAutoCorrect;
};

} // namespace vmr::reports
