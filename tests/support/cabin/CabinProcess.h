#pragma once
// The virtual cabin run as its own process (sonalis-cabin), as the JACK tests
// use it: one JACK client per process, so the port buffers that JACK shares
// between clients never look like memory shared between threads of the test.
// Stopped by its PID when this object goes.
#include "CabinModel.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sonalis::test {

class CabinProcess {
public:
    // Starts `exe` with `settings` under JACK client name `name`; null with the
    // reason (its own words: "no JACK server running") when it does not come up.
    static std::unique_ptr<CabinProcess> Start(const std::string& exe, const std::string& name,
                                               const CabinSettings& settings, std::string& error) {
        int out[2];
        if (pipe(out) != 0) {
            error = "no pipe";
            return nullptr;
        }
        const std::string gain = std::to_string(settings.micGainDb);
        const std::string noise = std::to_string(settings.noiseDbfs);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            if (settings.loopbackConnected)
                execl(exe.c_str(), "sonalis-cabin", "--name", name.c_str(), "--mic-gain", gain.c_str(),
                      "--noise", noise.c_str(), static_cast<char*>(nullptr));
            else
                execl(exe.c_str(), "sonalis-cabin", "--name", name.c_str(), "--mic-gain", gain.c_str(),
                      "--noise", noise.c_str(), "--no-loopback", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::unique_ptr<CabinProcess> cabin(new CabinProcess(pid, settings));
        // Its first line says whether it runs, and under which name.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            char buffer[256];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, std::size_t(n));
        }
        close(out[0]);
        const std::string suffix = " running\n";
        if (line.size() > suffix.size() &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
            cabin->name_ = line.substr(0, line.size() - suffix.size());
            return cabin;
        }
        error = line.empty() ? "sonalis-cabin did not start" : line.substr(0, line.find('\n'));
        return nullptr;
    }
    ~CabinProcess() {
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    CabinProcess(const CabinProcess&) = delete;
    CabinProcess& operator=(const CabinProcess&) = delete;

    const std::string& name() const { return name_; }
    // The same model, for its formula.
    const CabinModel& model() const { return model_; }

private:
    CabinProcess(pid_t pid, const CabinSettings& settings) : pid_(pid), model_(settings) {}
    pid_t pid_;
    std::string name_;
    CabinModel model_;
};

} // namespace sonalis::test
