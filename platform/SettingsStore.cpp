#include "platform/SettingsStore.h"

#include "platform/InputFile.h"
#include "platform/ProgramIdentity.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// QSettings reads '/' and '\' in a key as group separators and maps the group
// "General" onto the file's unnamed section. Section and value names here are
// the program's own ("Program Parameters", "SOFTWARE\Orvan Technologies"), so
// each name is escaped on its own and only our '/' joins section and value.
QString Escape(const std::string& name) {
    QString out;
    for (const QChar c : QString::fromStdString(name)) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    // A section named exactly "General" is written as QSettings' own "%General"
    // and read back the same way, so it needs nothing further.
    return out;
}

QString Key(const std::string& section, const std::string& name) {
    return Escape(section) + u'/' + Escape(name);
}

// A stored integer, blanks around it allowed (a hand-edited file); none when
// the value is no number. The whole text must be the number: the conversion
// below alone stops at a NUL byte and takes "66\0garbage" for 66.
std::optional<int> StoredInt(const QVariant& v) {
    const QString text = v.toString().trimmed();
    const qsizetype first = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    if (first == text.size())
        return std::nullopt;
    for (qsizetype i = first; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// The program writes a few kilobytes (parameters, folders, recent files).
constexpr int64_t kMaxSettingsBytes = 1 << 20;

SettingsStore::SettingsStore() {
    // Where QSettings keeps a user's INI file of this maker and program.
    OpenFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
             QString::fromUtf8(identity::kMaker) + u'/' + QString::fromUtf8(identity::kApplicationName) +
             QStringLiteral(".ini"));
}

SettingsStore::SettingsStore(const std::string& iniPath) {
    OpenFile(QString::fromStdString(iniPath));
}

void SettingsStore::OpenFile(const QString& path) {
    m_path = path.toStdString();
    inputfile::InputFile file;
    // Only a file that is there and odd is kept from QSettings; one that is
    // missing or may not be read is QSettings' to meet as it always did.
    if (file.Open(m_path, kMaxSettingsBytes) || (file.Error() != EINVAL && file.Error() != EFBIG)) {
        file.Close();
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        CheckRead();
        return;
    }
    m_readProblem = file.Failure();
    m_standIn = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_standIn->filePath(QStringLiteral("settings.ini")),
                                             QSettings::IniFormat);
}

void SettingsStore::CheckRead() {
    // QSettings parses a section only when it is first asked for: asking for
    // every key makes it meet every fault of the file now.
    static_cast<void>(m_settings->allKeys());
    switch (m_settings->status()) {
    case QSettings::AccessError:
        m_readProblem = "it could not be opened";
        return;
    case QSettings::FormatError:
        m_formatError = true;
        m_readProblem = "it is damaged";
        return;
    default:
        break;
    }
    // Every line QSettings writes ends in a line end: a file that stops in
    // the middle of a line was cut short, and its last value may be cut too.
    QFile file(m_settings->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray text = file.readAll();
    if (text.isEmpty() || text.endsWith('\n') || text.endsWith('\r'))
        return;
    m_readProblem = "it ends in the middle of a line";
    // The value on the cut line is no value: what the file gives without
    // that line is read from a copy, and a key it gives otherwise (or not
    // at all) reads as its default until it is set again.
    text.truncate(text.lastIndexOf('\n') + 1);
    QTemporaryFile whole;
    if (!whole.open() || whole.write(text) != text.size() || !whole.flush())
        return;
    const QSettings wholeLines(whole.fileName(), QSettings::IniFormat);
    for (const QString& key : m_settings->allKeys())
        if (!wholeLines.contains(key) || wholeLines.value(key) != m_settings->value(key))
            m_cutKeys.insert(key);
}

QVariant SettingsStore::Value(const QString& key) const {
    return m_cutKeys.count(key) ? QVariant() : m_settings->value(key);
}

SettingsStore::~SettingsStore() = default;

std::string SettingsStore::FilePath() const {
    return m_path;
}

bool SettingsStore::Contains(const std::string& section, const std::string& name) const {
    return Value(Key(section, name)).isValid();
}

void SettingsStore::NoteDamaged(const QString& key, const std::string& name,
                                const QVariant& defaultValue) const {
    for (Damaged& d : m_damaged)
        if (d.key == key) {
            d.defaultValue = defaultValue;
            return;
        }
    m_damaged.push_back({key, name, defaultValue, false});
}

void SettingsStore::Forget(const QString& key) {
    m_cutKeys.erase(key);
    for (Damaged& d : m_damaged)
        if (d.key == key)
            d.replaced = true;
}

std::vector<std::string> SettingsStore::DamagedValues() const {
    std::vector<std::string> names;
    for (const Damaged& d : m_damaged)
        names.push_back(d.name);
    return names;
}

int SettingsStore::GetInt(const std::string& section, const std::string& name, int defaultValue) const {
    const QString key = Key(section, name);
    const QVariant v = Value(key);
    if (!v.isValid())
        return defaultValue;
    if (const std::optional<int> value = StoredInt(v))
        return *value;
    NoteDamaged(key, name, defaultValue);
    return defaultValue;
}

bool SettingsStore::SetInt(const std::string& section, const std::string& name, int value) {
    Forget(Key(section, name));
    m_settings->setValue(Key(section, name), value);
    return Sync();
}

std::string SettingsStore::GetString(const std::string& section, const std::string& name,
                                     const std::string& defaultValue) const {
    const QString key = Key(section, name);
    const QVariant v = Value(key);
    if (!v.isValid())
        return defaultValue;
    // A value edited by hand with an unquoted comma comes back as a list.
    const QString text =
        v.metaType().id() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString();
    // No text the program stores holds a NUL byte (no path or date can).
    if (text.contains(QChar(u'\0'))) {
        NoteDamaged(key, name, QString::fromStdString(defaultValue));
        return defaultValue;
    }
    return text.toStdString();
}

bool SettingsStore::SetString(const std::string& section, const std::string& name, const std::string& value) {
    Forget(Key(section, name));
    m_settings->setValue(Key(section, name), QString::fromStdString(value));
    return Sync();
}

float SettingsStore::GetFloatBits(const std::string& section, const std::string& name,
                                  float defaultValue) const {
    int32_t defaultBits;
    std::memcpy(&defaultBits, &defaultValue, sizeof defaultBits);
    const int bits = GetInt(section, name, defaultBits);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool SettingsStore::SetFloatBits(const std::string& section, const std::string& name, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return SetInt(section, name, bits);
}

void SettingsStore::Remove(const std::string& section, const std::string& name) {
    Forget(Key(section, name));
    m_settings->remove(Key(section, name));
    Sync();
}

bool SettingsStore::Sync() {
    // Every change reaches the file at once, as a registry write did: a crash
    // or a killed session loses nothing already set. The file is written
    // whole each time: a damaged value goes in as the default it was read as.
    for (Damaged& d : m_damaged)
        if (!d.replaced) {
            m_settings->setValue(d.key, d.defaultValue);
            d.replaced = true;
        }
    m_settings->sync();
    if (!m_formatError)
        return m_settings->status() == QSettings::NoError;
    // The parse error of the damaged file outlives the write that replaced
    // it: whether the write worked shows in a fresh read of the file.
    const QString path = m_settings->fileName();
    auto reread = std::make_unique<QSettings>(path, QSettings::IniFormat);
    static_cast<void>(reread->allKeys());
    if (reread->status() != QSettings::NoError)
        return false;
    m_settings = std::move(reread);
    m_formatError = false;
    return true;
}
