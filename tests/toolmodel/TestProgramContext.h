#pragma once

#include "toolmodel/ProgramContext.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The program's settings as a fake host holds them: no store behind them, a
// Normal user unless a test says otherwise, every parameter store counted by
// parameter number and every last folder kept.
class TestProgramContext : public ProgramContext {
public:
    TestProgramContext() { m_userMode = USER_NORMAL; }
    bool SaveParameter(int index) override {
        ++saves[index];
        return ProgramContext::SaveParameter(index);
    }
    bool SaveLastUsedFolder(const std::string& path) override {
        savedFolders.push_back(path);
        return ProgramContext::SaveLastUsedFolder(path);
    }

    std::map<int, int> saves;
    std::vector<std::string> savedFolders;
};

// One field of every parameter, indexed by parameter number (ints[11] is
// parameter 11's integer value), so that a test reads and sets values as
// the features do.
template <auto Field> class ParameterValues {
public:
    explicit ParameterValues(ProgramContext& context) : m_context(context) {}
    auto& operator[](int index) { return m_context.m_parameters.at(size_t(index)).*Field; }
    const auto& operator[](int index) const { return m_context.m_parameters.at(size_t(index)).*Field; }

private:
    ProgramContext& m_context;
};

// One user mode as a flag: set, the context is in that mode; cleared, a
// context in it goes back to Normal.
class UserModeFlag {
public:
    UserModeFlag(ProgramContext& context, UserMode mode) : m_context(context), m_mode(mode) {}
    UserModeFlag& operator=(bool on) {
        if (on)
            m_context.m_userMode = m_mode;
        else if (m_context.m_userMode == m_mode)
            m_context.m_userMode = USER_NORMAL;
        return *this;
    }
    operator bool() const { return m_context.m_userMode == m_mode; }

private:
    ProgramContext& m_context;
    UserMode m_mode;
};
