/*
 * Runs a real nginx for as long as one object lives. The constructor makes the scratch folder,
 * settles the user to run as and creates the certificates, so a test can name them in its server
 * blocks. start() then writes the configuration, hands the folder to that user, forks, and polls
 * the port until it accepts a connection; free_port() gives a number to use both in the blocks and
 * as start()'s port. The methods share the folder path and the child's pid: an empty path makes
 * start() refuse, and a pid of -1 means there is nothing to stop.
 */
#pragma once
// Debian's nginx for a test: one process (no master, no daemon) run as an
// unprivileged user (nobody, when the tests run as root) with its prefix,
// its temporary folders and its log in a scratch folder of its own, on
// 127.0.0.1 only; killed when the fixture goes, and by the kernel when the
// test process dies first. A certificate authority and a certificate for
// 127.0.0.1 signed by it are made with openssl for its TLS.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "test_files.h"

namespace board_test {

// A port of 127.0.0.1 free at the moment.
inline int free_port() {
    // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
    // back. The socket never listens or connects, so closing it frees the port at once.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

class Nginx {
public:
    Nginx() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovlak-nginx-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            ADD_FAILURE() << "no scratch folder for nginx";
            return;
        }
        // Set once the folder exists: while it is empty, start() returns false and the destructor
        // removes nothing.
        dir_ = pattern;
        // nginx makes the last level of its temporary paths, such as temp/body, but not the
        // folders above it.
        for (const char* sub : {"temp", "logs"}) std::filesystem::create_directories(dir_ / sub);
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody) {
                ADD_FAILURE() << "no user nobody for nginx";
                return;
            }
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
        }
        make_certificates();
    }
    ~Nginx() {
        stop();
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }
    std::filesystem::path certificate() const { return dir_ / "server.pem"; }
    std::filesystem::path key() const { return dir_ / "server.key"; }
    std::string error_log() const { return test_files::read_file(dir_ / "logs/error.log"); }

    // Starts nginx with server blocks (an http context's part); true once
    // it answers on port.
    bool start(const std::string& servers, int port) {
        if (dir_.empty()) return false;
        const std::string d = dir_.string();
        test_files::write_file(dir_ / "servers.conf", servers);
        // With no master and no daemon the forked process is itself the server, so pid_ names the
        // process to signal and wait for. The temporary paths replace built-in ones that an
        // unprivileged user may be unable to write.
        test_files::write_file(dir_ / "nginx.conf", "master_process off;\ndaemon off;\nworker_processes 1;\npid " + d +
                                                        "/nginx.pid;\n"
                                                        "error_log " +
                                                        d +
                                                        "/logs/error.log info;\n"
                                                        "events { worker_connections 256; }\n"
                                                        "http {\n"
                                                        "  access_log " +
                                                        d +
                                                        "/logs/access.log;\n"
                                                        "  client_body_temp_path " +
                                                        d +
                                                        "/temp/body;\n"
                                                        "  proxy_temp_path " +
                                                        d +
                                                        "/temp/proxy;\n"
                                                        "  fastcgi_temp_path " +
                                                        d +
                                                        "/temp/fastcgi;\n"
                                                        "  uwsgi_temp_path " +
                                                        d +
                                                        "/temp/uwsgi;\n"
                                                        "  scgi_temp_path " +
                                                        d +
                                                        "/temp/scgi;\n"
                                                        "  include " +
                                                        d +
                                                        "/servers.conf;\n"
                                                        "}\n");
        // Done after both configuration files are written, so that they and the keys change hands
        // too.
        if (uid_)
            test_files::run_command("chown -R " + std::to_string(uid_) + ":" + std::to_string(gid_) + " '" + d + "'");
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Groups go first and the user last: once root is given up, the process may no longer
            // change its groups.
            if (uid_ && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0)) _exit(126);
            // After the change of user, which would clear it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A parent that died before the prctl sends no signal any more; the child then sees
            // another parent and leaves by itself.
            if (getppid() != parent) _exit(0);
            const std::string conf = d + "/nginx.conf", log = d + "/logs/error.log";
            // -e names the log for messages from before the configuration is read, so error_log()
            // can show those too. execl returns only on failure.
            execl("/usr/sbin/nginx", "nginx", "-p", d.c_str(), "-e", log.c_str(), "-c", conf.c_str(), nullptr);
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // Looked at before connecting, so a bad configuration fails at once, not after 15
            // seconds. The child is reaped here, so pid_ is cleared lest stop() signal a number
            // since given to another process.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                ADD_FAILURE() << (WIFEXITED(status) && WEXITSTATUS(status) == 127
                                      ? "nginx is missing (scripts/deps/test.list)"
                                      : "nginx did not start: " + error_log());
                return false;
            }
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "nginx does not answer on " << port << ": " << error_log();
        return false;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 250 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Signal 0 merely tests for the process: it succeeds while the child is unreaped, after
        // the loop's 5 seconds, and fails once waitpid has collected it.
        if (kill(pid_, 0) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

private:
    void make_certificates() {
        const std::string d = dir_.string();
        // Clients match an IP address against subjectAltName, and x509 -req takes the extensions
        // from this file.
        test_files::write_file(dir_ / "server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        // The && chain stops at the first failure, whose output goes into the message. -nodes
        // leaves the keys without a passphrase, since nobody is there to type one.
        const auto r = test_files::run_command(
            "cd '" + d +
            "' && "
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem"
            " -subj '/CN=TOVLAK test authority' -days 2 2>&1 && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server.key -out server.csr"
            " -subj '/CN=127.0.0.1' 2>&1 && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
            " -extfile server.ext 2>&1");
        if (r.status != 0) ADD_FAILURE() << "openssl could not make the certificates: " << r.output;
    }

    std::filesystem::path dir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    pid_t pid_ = -1;
};

}  // namespace board_test
