#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QSettings;
class QTemporaryDir;

// The program's stored settings (what the Windows program kept in the
// registry): sections of named values in an INI file in the user's config
// folder (organisation and application named by platform/ProgramIdentity.h).
// Section and value names are kept as the program names them. Integers are
// stored as integers; a real is stored as the integer bits of its
// single-precision value, as the program always stored it.
class SettingsStore {
public:
    // The user's settings file.
    SettingsStore();
    // A settings file at the given path (tests use a temporary one).
    explicit SettingsStore(const std::string& iniPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::string FilePath() const;
    // Why the file could not be read whole when it was opened: "" when it
    // was read (or is not there yet), else what was wrong with it (it could
    // not be opened, it is damaged, it ends in the middle of a line). The
    // values it did give whole are used; the others read as their defaults.
    const std::string& ReadProblem() const { return m_readProblem; }
    // Values asked for that hold no value of their kind (a number with
    // letters or a NUL byte in it, a text with a NUL byte): each read as the
    // default it was asked with, and the next write of the file stores that
    // default in its place, so the damage is never written back. Their names,
    // in the order they were asked for.
    std::vector<std::string> DamagedValues() const;

    bool Contains(const std::string& section, const std::string& name) const;
    int GetInt(const std::string& section, const std::string& name, int defaultValue) const;
    bool SetInt(const std::string& section, const std::string& name, int value);
    std::string GetString(const std::string& section, const std::string& name,
                          const std::string& defaultValue) const;
    bool SetString(const std::string& section, const std::string& name, const std::string& value);
    // Reals as the bits of a float stored as an integer (0.1f is 1036831949).
    float GetFloatBits(const std::string& section, const std::string& name, float defaultValue) const;
    bool SetFloatBits(const std::string& section, const std::string& name, float value);
    void Remove(const std::string& section, const std::string& name);
    // Writes pending changes to disk; false when the file cannot be written.
    bool Sync();

private:
    void CheckRead();
    // A stored value; none for a key whose line was cut.
    QVariant Value(const QString& key) const;
    void NoteDamaged(const QString& key, const std::string& name, const QVariant& defaultValue) const;
    void Forget(const QString& key);

    // Opens the settings file at path, unless it is no regular file or far
    // larger than any settings file (a pipe would hold start-up for good):
    // then the values are its defaults, kept for this run in a file of its
    // own, and the odd file is neither read nor written.
    void OpenFile(const QString& path);

    std::string m_path;
    // Where the settings of this run go when the file could not be used;
    // declared before m_settings, which writes into it until it goes.
    std::unique_ptr<QTemporaryDir> m_standIn;
    std::unique_ptr<QSettings> m_settings;
    std::string m_readProblem;
    // The file as it was could not be parsed. QSettings keeps that error
    // after a write, so a write is judged by reading the file again.
    bool m_formatError = false;
    // Keys whose value stood on the line a cut-short file ends in.
    std::set<QString> m_cutKeys;
    // Damaged values met by a read, with the default they were read as.
    struct Damaged {
        QString key;
        std::string name;
        QVariant defaultValue;
        bool replaced; // by that default or a value set since
    };
    mutable std::vector<Damaged> m_damaged;
};
