#pragma once

#include "platform/TextFile.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A file the program writes whole or not at all. The text goes to a
// temporary file beside the target; every write, the flush to disk, the
// close and the final mode are checked, and only a file whose every byte was
// stored takes the target's name. Anything short of that (a full disk, a
// read-only folder, a writer that gives up) removes the temporary file, so no
// half-written file is left and an earlier file of the same name stays as it
// was. Nothing may be announced, printed, opened or certified unless
// Finish() said true.
//
// Durable before done: the file is synced to disk before it takes its name,
// and its folder after, so that the name survives a power cut. A failed sync
// of the file is a failed write (the earlier file stays). A failed sync of
// the folder comes after the rename: the new file stands under its name
// (Stored() says so) but the disk did not confirm it, and Finish() says false
// with the reason "stored, but not confirmed on the disk (...)": the caller
// must not say it completed (a download's tool memory is not to be cleared
// on the strength of it).
//
// The target:
// - a regular file, or a new name in an existing folder, is written as it
//   stands.
// - a symbolic link that leads (through any number of links) to a regular
//   file: that file is replaced and the link stays. Links are followed as
//   the kernel follows them under protected_symlinks, whatever the system's
//   own setting: in a folder that is sticky and writable by all (a shared
//   drop folder, /tmp) a link is followed only when it belongs to the user
//   or to the folder's owner. Another user's link there is refused with the
//   reason ("Permission denied", and why), as fopen("w") refuses it; this
//   holds for root too, and for links on the way to the file.
// - anything else is refused by Open(), before anything is written: a
//   folder, a device, a pipe, a socket, directly or through a link, and a
//   link that leads to no file (it is not made: a missing file behind a
//   link is more often a disk that is not there than a file to start).
// - an existing file the user may not write is refused as fopen("w")
//   refuses it: Open() opens it for writing (nothing is truncated or
//   changed) and a read-only file or another user's file fails there with
//   the system's reason ("Permission denied"), the file untouched. Root
//   passes as it passes fopen().
// - an existing file in a sticky folder that the user could not rename over
//   (neither the file nor the folder is the user's; root passes) is refused
//   by Open() with "Operation not permitted" and why, before anything is
//   written, rather than at the rename after the whole file.
//
// Modes and owners: the temporary is made 0600, so that nobody else can
// read the new text while it is written. Just before it takes the name it
// gets its final mode: a replaced file's own mode, or for a new file 0666
// less the umask. A mode that cannot be set is a failed write (a file left
// 0600 would lock colleagues out without a word); only a file system that
// keeps no modes (FAT, exFAT, NTFS), where the mount decides them, is let
// be. A replaced file of another owner or group (a writable file of a
// colleague, or any file when root writes) keeps its owner and group where
// the system lets the writer give them; where it does not, the file becomes
// the writer's and loses set-id bits.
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
// the system says the process exists. Temporaries named with the cleaning
// process's own id are never taken (that process's other writers), nor those
// of a writer whose journal (below) still stands: its recovery deals with
// them. Nothing else is ever removed.
//
// Numbered names (OpenNumbered, the only way a file takes a number): the
// file takes the smallest free number at the moment it is stored, not when
// it was opened: the name is taken with a rename that refuses an existing
// name, and a name taken in between (a second writer of the same series)
// moves the file on to the next number. Path() gives the name the file got.
//
// Files that belong together (StoreTogether):
// - they never share a target: Open(path, {files stored with it}) refuses a
//   path that leads to the same file as one of them (job.las a link to
//   job.BIN), and StoreTogether refuses such a set before anything changes.
// - every step of every file that can fail (the writes, the flush, the sync
//   to disk, the close, the final mode) is done before the first takes its
//   name.
// - then a journal is written and synced in the first file's folder, named
//   as a temporary followed by ".journal", private and locked like one: it
//   lists each file's folder, name, temporary (with its inode) and the name
//   under which the earlier file will be kept. (A set spread over folders
//   is made whole by a write into its first file's folder.)
// - the names are taken in order; an earlier file each of them replaces,
//   except the last, is first kept under a hard link named as a temporary
//   followed by ".earlier", or, on a file system without hard links (FAT),
//   renamed aside to that name, so that it is kept there too. If a later
//   rename fails, the files already stored are taken back (the kept file
//   renamed over the new one or back to its name, a new name removed), so
//   the earlier set stays whole. A take-back that fails leaves the kept
//   copy, KeptCopy() names it for the caller's message, and the journal
//   goes, so that nothing changes the files behind that message. Once all
//   stand, the folders are synced, and the kept copies and the journal go.
// - a writer killed between its renames leaves its journal: the next Open()
//   in that folder (or RecoverInterrupted() at start-up) finds the journal
//   whose writer no longer holds its lock, finishes the set when every file
//   still stands either under its name or as its whole temporary, and
//   otherwise takes the stored files back; then it removes the kept copies
//   and the journal. So no ".earlier" copy outlives the next write, except
//   one whose take-back failed: RecoverInterrupted() names it, and the
//   journal stays so that the next write tries again.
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
    // As Open(), for a file that will be stored together with `storedWith`:
    // refused when it leads to the same file as one of them.
    bool Open(const std::string& path, std::initializer_list<const OutputFile*> storedWith);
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
    // Finishes or takes back, in `folder`, the sets of files whose writer
    // died between its renames, and removes their kept copies and the
    // temporaries of dead writers, as the next Open() there does. For
    // start-up, over the folders the program writes into before anything
    // else. Returns what could not be put back, one text each (naming the
    // kept copy); empty when all went well.
    static std::vector<std::string> RecoverInterrupted(const std::string& folder);

    // The path given to Open() (a link's own path, not the file behind it);
    // for a numbered file the name it got once stored.
    const std::string& Path() const { return m_path; }
    // A file stood under the target's name when Open() looked.
    bool Replaces() const { return m_replaces; }
    // The file stands under its name: after Finish(), or after a failure
    // that came once it had its name (the folder's sync, a take-back that
    // could not be done).
    bool Stored() const { return m_stored; }
    // Where the earlier file is kept when it could not be put back; empty
    // otherwise.
    const std::string& KeptCopy() const { return m_keptCopy; }
    // After a failure: the earlier file (if any) stands as it was. False
    // only when a file stored together with others could not be taken back.
    bool EarlierKept() const { return m_earlierKept; }
    // What went wrong first, as the system says it ("No space left on
    // device", "Not a regular file: a device"); empty while nothing did.
    const std::string& Failure() const { return m_failure; }

private:
    bool Begin(const std::string& path, const std::string& given);
    // The same file as `other` would be written.
    bool SameTarget(const OutputFile& other) const;
    bool Refuse(std::string failure);
    bool Fail();
    bool FailWith(int error);
    bool Store(int64_t lineOffset, bool certify);
    // Every step before the rename: flush, code, sync, close, final mode.
    bool Prepare(int64_t lineOffset, bool certify);
    // Takes the name; the temporary is gone once it did.
    bool Place();
    bool PlaceNumbered();
    // Keeps the file the rename will replace under m_kept: a hard link, or
    // renamed aside where the file system has none.
    bool KeepEarlier();
    // Takes a stored file back: the kept file returns, a new name goes.
    void TakeBack();
    void DropKept();
    // After the name was taken: the folder synced (a failure said), the
    // lock let go.
    bool Close();
    bool SyncFolder();
    bool SetFinalMode();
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
    // The kept file was renamed aside (no hard links): it is not the
    // earlier file's second name but its only one.
    bool m_keptAside = false;
    std::string m_keptCopy;
    // The folder (device, inode) and the target file's own, zero when new.
    uint64_t m_folderDev = 0;
    uint64_t m_folderIno = 0;
    uint64_t m_targetIno = 0;
    uint64_t m_targetLinks = 0;
    // A numbered file's series, and the number it tries first.
    std::string m_prefix;
    std::string m_suffix;
    int m_number = 0;
    std::string m_failure;
    bool m_failed = false;
    bool m_replaces = false;
    bool m_earlierKept = true;
    bool m_stored = false;
};
