#include "platform/SettingsStore.h"

#include "platform/ProgramIdentity.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>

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
// the value is missing or is no number.
std::optional<int> StoredInt(const QVariant& v) {
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const int value = v.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QString::fromUtf8(identity::kMaker),
                                             QString::fromUtf8(identity::kApplicationName))) {
    CheckRead();
}

SettingsStore::SettingsStore(const std::string& iniPath)
    : m_settings(std::make_unique<QSettings>(QString::fromStdString(iniPath), QSettings::IniFormat)) {
    CheckRead();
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
    return m_settings->fileName().toStdString();
}

bool SettingsStore::Contains(const std::string& section, const std::string& name) const {
    return Value(Key(section, name)).isValid();
}

int SettingsStore::GetInt(const std::string& section, const std::string& name, int defaultValue) const {
    return StoredInt(Value(Key(section, name))).value_or(defaultValue);
}

bool SettingsStore::SetInt(const std::string& section, const std::string& name, int value) {
    m_cutKeys.erase(Key(section, name));
    m_settings->setValue(Key(section, name), value);
    return Sync();
}

std::string SettingsStore::GetString(const std::string& section, const std::string& name,
                                     const std::string& defaultValue) const {
    const QVariant v = Value(Key(section, name));
    if (!v.isValid())
        return defaultValue;
    // A value edited by hand with an unquoted comma comes back as a list.
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(u',').toStdString();
    return v.toString().toStdString();
}

bool SettingsStore::SetString(const std::string& section, const std::string& name, const std::string& value) {
    m_cutKeys.erase(Key(section, name));
    m_settings->setValue(Key(section, name), QString::fromStdString(value));
    return Sync();
}

float SettingsStore::GetFloatBits(const std::string& section, const std::string& name,
                                  float defaultValue) const {
    const std::optional<int> bits = StoredInt(Value(Key(section, name)));
    if (!bits)
        return defaultValue;
    float value;
    std::memcpy(&value, &*bits, sizeof value);
    return value;
}

bool SettingsStore::SetFloatBits(const std::string& section, const std::string& name, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return SetInt(section, name, bits);
}

void SettingsStore::Remove(const std::string& section, const std::string& name) {
    m_settings->remove(Key(section, name));
    Sync();
}

bool SettingsStore::Sync() {
    // Every change reaches the file at once, as a registry write did: a crash
    // or a killed session loses nothing already set.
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
