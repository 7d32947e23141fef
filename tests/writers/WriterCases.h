#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The table every file writer of the program is driven through: each case
// writes its file into a folder given to it, once into a normal folder (the
// control), once into a full file system and once into a read-only folder;
// a case that gives killAt also in a process killed in the middle.
// A case lives beside the writers of its folder (tests/writers/*Cases.cpp)
// and registers itself with VARDEX_WRITER_CASE.

// What the writer told the operator.
struct WriterOutcome {
    // Errors posted (listed or shown); a failed write must post one.
    int errors = 0;
    // The writer said it saved, completed, printed, opened or certified the
    // file; never after a failure.
    bool successSaid = false;
    // Whatever helps read a failing case (the messages, in order).
    std::string said;
    // The errors posted, code and text, for cases whose messages are checked.
    std::vector<std::pair<int, std::string>> errorTexts = {};
};

struct WriterCase {
    std::string name;
    // Puts the files the writer meets in its folder before it runs (an
    // earlier report of the same name); may be empty. Runs while the folder
    // is still writable.
    std::function<void(const std::string& folder)> seed;
    // Runs the writer as the program does, with its output in `folder`
    // (inputs it needs it makes elsewhere, in `scratch`).
    std::function<WriterOutcome(const std::string& folder, const std::string& scratch)> run;
    // Bytes left free on the full file system: enough for a writer's first
    // block shows a file cut in the middle.
    uint64_t room = 0;
    // On a full disk, an error with each of these codes names a file in the
    // folder and the system's reason, once.
    std::vector<int> namedFailures = {};
    // Killed mid-write (0: the case is not run so): the writer runs in a
    // child process that dies as a file it writes grows past this many
    // bytes; then the earlier files must be as they were, no half file may
    // stand under a name the writer makes, and a normal run after it must
    // leave the folder as a clean run does (the dead run's temporaries
    // removed, the same names).
    uint64_t killAt = 0;
    // Names (in the folder) of files the writer stores whole before a later
    // one that a failure stops (a report's text before its PDF): that
    // failure leaves them, so they may stand new or changed after it, and
    // the case checks them itself. Every other file is held to the rules.
    std::vector<std::string> storedFirst = {};
};

int RegisterWriterCase(WriterCase c);
const std::vector<WriterCase>& WriterCaseList();

#define VARDEX_WRITER_CASE_JOIN2(a, b) a##b
#define VARDEX_WRITER_CASE_JOIN(a, b) VARDEX_WRITER_CASE_JOIN2(a, b)
// VARDEX_WRITER_CASE(WriterCase{...}); (named by __COUNTER__: the cases files
// are built together, where line numbers repeat)
#define VARDEX_WRITER_CASE(...)                                                                              \
    [[maybe_unused]] static const int VARDEX_WRITER_CASE_JOIN(g_writerCase, __COUNTER__) =                   \
        RegisterWriterCase(__VA_ARGS__)
