// Runs a fuzz target once over every input file given, or over every file of
// the folders given: the committed corpus and past crash inputs replayed as
// regression tests. Each input is handed over in an exact-size heap block,
// as libFuzzer does, so that a read past its end is caught. When an input
// crashes the target (a signal, an abort, a sanitizer's report), the replay
// names it on stderr before the process ends.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define XELO_REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define XELO_REPLAY_SANITIZED 1
#endif
#endif
#if XELO_REPLAY_SANITIZED
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

namespace {

// The input being replayed, for the crash message (set before each run).
char currentInput[4096];

void nameCurrentInput() {
    static const char kPrefix[] = "\nreplay: the input that failed: ";
    (void)!write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
    (void)!write(STDERR_FILENO, currentInput, std::strlen(currentInput));
    (void)!write(STDERR_FILENO, "\n", 1);
}

extern "C" void onFatalSignal(int signal) {
    nameCurrentInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void nameInputsOnCrash() {
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, onFatalSignal);
#if XELO_REPLAY_SANITIZED
    __sanitizer_set_death_callback(nameCurrentInput);
#endif
}

void replay(const std::string& path, int& count) {
    std::snprintf(currentInput, sizeof currentInput, "%s", path.c_str());
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    ++count;
}

} // namespace

int main(int argc, char** argv) {
    nameInputsOnCrash();
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat info {};
        if (stat(argv[i], &info) != 0) continue;
        if (!S_ISDIR(info.st_mode)) {
            replay(argv[i], count);
            continue;
        }
        std::vector<std::string> names;
        if (DIR* dir = opendir(argv[i])) {
            while (const dirent* e = readdir(dir))
                if (e->d_name[0] != '.') names.emplace_back(e->d_name);
            closedir(dir);
        }
        for (const std::string& name : names)
            replay(std::string(argv[i]) + "/" + name, count);
    }
    std::printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
