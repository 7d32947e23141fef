#pragma once

#include <cstdint>
#include <string>

// A folder that refuses what is written into it, the way a field laptop's
// disk does: full, or read-only. Where the test program got a private mount
// namespace (main() asks for one; it needs root), a full folder is a small
// tmpfs filled up to the room asked for and a read-only folder a read-only
// bind mount; elsewhere a full folder is a file-size limit (RLIMIT_FSIZE,
// SIGXFSZ ignored) and a read-only folder loses its write bits, which only
// stops a user who is not root. How() says which was used.
class FailingFolder {
public:
    enum class Kind { Normal, Full, ReadOnly };

    explicit FailingFolder(Kind kind);
    ~FailingFolder();
    FailingFolder(const FailingFolder&) = delete;
    FailingFolder& operator=(const FailingFolder&) = delete;

    // The folder itself (writable until Arm()).
    const std::string& Path() const { return m_path; }
    // A writable folder beside it for inputs the writer reads.
    const std::string& Scratch() const { return m_scratch; }
    // Makes the folder full (leaving `room` bytes) or read-only. False when
    // this machine cannot (root without mount namespaces: a read-only
    // folder), with the reason in How().
    bool Arm(uint64_t room);
    // Lifts the limit (the file-size limit is the whole process's).
    void Disarm();
    const std::string& How() const { return m_how; }

    // Called once from main() before any thread starts.
    static void EnterPrivateMounts();
    static bool PrivateMounts();

private:
    Kind m_kind;
    std::string m_root;
    std::string m_path;
    std::string m_scratch;
    std::string m_mount;
    std::string m_how;
    bool m_limited = false;
    bool m_mounted = false;
    bool m_boundReadOnly = false;
};
