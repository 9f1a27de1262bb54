#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::cli::test {

// What becomes, in a forked child, the program with arguments: standard input /dev/null, standard
// output and error the files named (created or emptied), and no core file should it crash. All is
// made ready here: the child of a process with threads may only make system calls.
inline std::function<void()> ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                                          const std::string& out, const std::string& err)
{
    auto texts = std::make_shared<std::vector<std::string>>();
    texts->push_back(program);
    texts->insert(texts->end(), arguments.begin(), arguments.end());
    auto argv = std::make_shared<std::vector<char*>>();
    for (std::string& text : *texts) {
        argv->push_back(text.data());
    }
    argv->push_back(nullptr);
    auto files = std::make_shared<const std::vector<std::string>>(std::vector{out, err});
    return [texts, argv, files] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        const int in = ::open("/dev/null", O_RDONLY);
        const int outFile = ::open((*files)[0].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFile = ::open((*files)[1].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in >= 0 && outFile >= 0 && errFile >= 0 && ::dup2(in, 0) >= 0 && ::dup2(outFile, 1) >= 0 &&
            ::dup2(errFile, 2) >= 0) {
            ::execv(argv->front(), argv->data());
        }
        ::_exit(127);
    };
}

} // namespace host::cli::test
