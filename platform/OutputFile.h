#pragma once

#include "platform/TextFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// A file the program writes whole or not at all. The text goes to a
// temporary file beside the target; every write, the flush to disk and the
// close are checked, and only a file whose every byte was stored takes the
// target's name. Anything short of that (a full disk, a read-only folder, a
// writer that gives up) removes the temporary file, so no half-written file
// is left and an earlier file of the same name stays as it was. Nothing may
// be announced, printed, opened or certified unless Finish() said true.
//
// The target:
// - a regular file, or a new name in an existing folder, is written as it
//   stands.
// - a symbolic link that leads (through any number of links) to a regular
//   file: that file is replaced and the link stays.
// - anything else is refused by Open(), before anything is written: a
//   folder, a device, a pipe, a socket, directly or through a link, and a
//   link that leads to no file (it is not made: a missing file behind a
//   link is more often a disk that is not there than a file to start).
// - an existing file the user may not write is refused as fopen("w")
//   refuses it: Open() opens it for writing (nothing is truncated or
//   changed) and a read-only file or another user's file fails there with
//   the system's reason ("Permission denied"), the file untouched. Root
//   passes as it passes fopen().
//
// Modes and owners: the temporary is made 0600, so that nobody else can
// read the new text while it is written. Just before it takes the name it
// gets its final mode: a replaced file's own mode, or for a new file 0666
// less the umask. A replaced file of another owner or group (a writable
// file of a colleague, or any file when root writes) keeps its owner and
// group where the system lets the writer give them; where it does not, the
// file becomes the writer's and loses set-id bits.
//
// The temporary is made in the folder of the file that is replaced, named
//     ".vardex-" + the writing process's id, zero-padded to 10 digits
//                + "-" + 6 random letters or digits (A-Z, a-z, 0-9)
// for instance ".vardex-0000012345-a8ZkQ2": 25 characters whatever the
// target's name, hidden, and matched by no *.las or *.BIN pattern. It is
// created with the folder opened once and every later step relative to it,
// so every name and path the file system takes for the target works.
//
// Live and dead temporaries: the writer holds an exclusive flock() on its
// temporary from the moment it is made until it has its name or is gone.
// A temporary whose writer no longer holds it (a program killed while
// writing) is removed by the next Open() in its folder: only a regular file
// of this user with exactly that name whose lock the cleanup can take. The
// lock belongs to the open file, not to a process id, so a writer in
// another PID namespace (a container) or on another machine of a network
// folder keeps its temporary. Where the file system takes no locks (or the
// temporary cannot be opened to try) the process id decides: kept while
// the system says the process exists. Temporaries named with the cleaning process's own id are never
// taken (that process's other writers). Nothing else is ever removed.
//
// Numbered names (OpenNumbered): the file takes the smallest free number
// at the moment it is stored, not when it was opened: the name is taken
// with a rename that refuses an existing name, and a name taken in between
// (a second writer of the same series) moves the file on to the next
// number. Path() gives the name the file got.
//
// Files that belong together (StoreTogether): every step of every file
// that can fail (the writes, the flush, the sync to disk, the close, the
// final mode) is done before the first takes its name. The names are then
// taken in order; an earlier file each of them replaces, except the last,
// is first kept under a hard link named as its temporary followed by
// ".earlier". If a later rename fails, the files already stored are taken
// back (the kept file renamed over the new one, a new name removed), so
// the earlier set stays whole; once all stand the kept links go. The kept
// links are never removed by the cleanup: a writer killed between two
// renames leaves the earlier file there rather than lose it. A file system
// without hard links stores the files one after the other.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts writing the file that will be `path`. False when the target is
    // refused (see above) or the folder takes no new file (missing,
    // read-only, full of names); Failure() says why.
    bool Open(const std::string& path);
    // Starts writing a file that will be prefix + n + suffix, n the smallest
    // number from 1 under which no file stands when it is stored. Path()
    // says the first free name until then.
    bool OpenNumbered(const std::string& prefix, const std::string& suffix);
    bool IsOpen() const { return m_writer.IsOpen(); }
    // Text with each '\n' as CR LF, and text whose line ends are already
    // CR LF. False once anything failed; later writes are ignored.
    bool Write(std::string_view text);
    bool WriteCrLfText(std::string_view text);
    bool WriteLine(std::string_view line) { return Write(line) && Write("\n"); }
    // The writer itself, for code that writes into a TextFileWriter (the
    // verification placeholder). Its failures count as the file's.
    TextFileWriter& Writer() { return m_writer; }
    // Opened and nothing has failed so far.
    bool Good() const { return m_writer.IsOpen() && !m_failed; }

    // Stores the file under its name. True only when every byte reached the
    // disk; otherwise nothing new is left behind.
    bool Finish();
    // As Finish(), and then completes the verification line written at
    // lineOffset: a code is only ever computed over a whole file, and a file
    // whose code could not be written is removed.
    bool FinishCertified(int64_t lineOffset);
    // Stores the files together (see above): true when all of them took
    // their names. Otherwise none did, every earlier file is as it was
    // (EarlierKept() of each says so), and the Failure() of the file that
    // failed says why.
    static bool StoreTogether(std::span<OutputFile* const> files);
    // Gives up: the temporary file goes, an earlier file stays.
    void Discard();

    // The path given to Open() (a link's own path, not the file behind it);
    // for a numbered file the name it got once stored.
    const std::string& Path() const { return m_path; }
    // A file stood under the target's name when Open() looked.
    bool Replaces() const { return m_replaces; }
    // After a failure: the earlier file (if any) stands as it was. False
    // only when a file stored together with others could not be taken back.
    bool EarlierKept() const { return m_earlierKept; }
    // What went wrong first, as the system says it ("No space left on
    // device", "Not a regular file: a device"); empty while nothing did.
    const std::string& Failure() const { return m_failure; }

private:
    bool Begin(const std::string& path, const std::string& given);
    bool Refuse(std::string failure);
    bool Fail();
    bool FailWith(int error);
    bool Store(int64_t lineOffset, bool certify);
    // Every step before the rename: flush, code, sync, close, final mode.
    bool Prepare(int64_t lineOffset, bool certify);
    // Takes the name; the temporary is gone once it did.
    bool Place();
    bool PlaceNumbered();
    // Keeps the file the rename will replace under a hard link.
    void KeepEarlier();
    // Takes a stored file back: the kept file returns, a new name goes.
    void TakeBack();
    void DropKept();
    void Close();
    void SetFinalMode();
    // A path by which the temporary can be opened again.
    std::string TemporaryPath() const;

    TextFileWriter m_writer;
    std::string m_path;
    // The folder of the file replaced, open while writing; the file's name
    // and the temporary's within it.
    int m_folder = -1;
    // A second descriptor of the temporary that holds its lock until the
    // rename, after the writer's own is closed.
    int m_lock = -1;
    std::string m_folderPath;
    std::string m_name;
    std::string m_temp;
    std::string m_kept;
    // A numbered file's series, and the number it tries first.
    std::string m_prefix;
    std::string m_suffix;
    int m_number = 0;
    std::string m_failure;
    bool m_failed = false;
    bool m_replaces = false;
    bool m_earlierKept = true;
};
