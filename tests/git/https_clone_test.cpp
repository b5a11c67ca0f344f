// git_clone end to end over HTTPS: `git http-backend` behind a loopback TLS
// server whose certificate a test authority signed, with the program pointed
// at that authority through SSL_CERT_FILE before libgit2 starts.
#include <signal.h>

#include "test_support.hpp"

namespace quellorn::testing {
namespace {

// A child process whose first line of output is read at start; stopped with
// SIGTERM (then waited for) when the object goes.
class ServerProcess {
public:
    // Starts the child and returns once it has printed its first line, closed its output or failed
    // to start. Both pipe ends are close-on-exec, so the child keeps just the copy that dup2 puts
    // at descriptor 1. Once the parent closes its own write end, a child that exits early gives
    // end of file here instead of a read that hangs.
    ServerProcess(const std::vector<std::string>& argv, const std::string& cwd) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        // posix_spawnp wants mutable char pointers, so the arguments are copied; the copy has to
        // live until the spawn call returns because args points into it.
        std::vector<std::string> copy = argv;
        std::vector<char*> args;
        for (auto& a : copy) args.push_back(a.data());
        args.push_back(nullptr);
        // A failed spawn stores -1, which both the read loop and the destructor take as "no
        // child".
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // Reading one byte at a time stops exactly at the newline. For the output {"port":40123}
        // and a newline, first_line_ holds the JSON text without the newline.
        char c;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') first_line_ += c;
        ::close(fds[0]);
    }
    ~ServerProcess() {
        // The guard matters: kill with pid -1 would signal every process this user may signal, and
        // with 0 the whole process group of the test.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // A copy would hold the same pid, and two destructors would then signal and wait for one
    // child.
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    const std::string& first_line() const { return first_line_; }

private:
    pid_t pid_ = -1;
    std::string first_line_;
};

// Runs in dir, so the bare file names in args are made and found there. The function returns void
// because ASSERT_EQ can be used only in such functions.
void openssl(const std::string& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(run_process(argv, dir).status, 0) << testing_join(args);
}

// The authority, the servers and the repositories they serve, for the whole program.
class HttpsEnvironment : public IsolatedGitEnvironment {
public:
    // The order of the steps matters. SSL_CERT_FILE has to be set before the base SetUp, which
    // initialises libgit2. The servers start after the base SetUp because ServerProcess hands them
    // the current environment, which by then has the private HOME and git configuration.
    void SetUp() override {
        pki_ = std::make_unique<TempDir>();
        const std::string dir = pki_->path();
        // A test authority and a server certificate it signs for 127.0.0.1;
        // mbedTLS matches the host against DNS names, so the address is one too.
        openssl(dir, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days",
                      "2", "-subj", "/CN=Quellorn Test Authority", "-addext", "basicConstraints=critical,CA:TRUE",
                      "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        // The extensions come from a file that the signing step below reads, so it must be written
        // before that step.
        write_file(*pki_ / "server.ext",
                   "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                   "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:127.0.0.1,IP:127.0.0.1,DNS:localhost\n");
        // The server's key and its request come first; the next command turns the request into a
        // certificate with the authority's key.
        openssl(dir, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                      "/CN=127.0.0.1"});
        openssl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                      "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
        // A certificate for the same address that no trusted authority signed.
        openssl(dir, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "rogue.key", "-out", "rogue.pem",
                      "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=DNS:127.0.0.1,IP:127.0.0.1"});
        ::setenv("SSL_CERT_FILE", (*pki_ / "ca.pem").c_str(), 1);

        // Both served copies lie under this folder, which is the root given to the two servers.
        repos_ = std::make_unique<TempDir>();
        // Used just to build the history. The bare clones stand on their own, so this repository
        // can go when SetUp ends.
        Repo work;
        // Leaves three commits; the last one adds src/file2.txt with "content 2", which the clone
        // test reads back.
        for (int i = 0; i < 3; ++i) {
            work.write("src/file" + std::to_string(i) + ".txt", "content " + std::to_string(i) + "\n");
            work.commit_all("commit " + std::to_string(i));
        }
        head = work.head();
        git(repos_->path(), {"clone", "-q", "--bare", work.path(), "project.git"});
        // The same history under a second path, which the credential tests clone.
        stdfs::create_directories(*repos_ / "private");
        git(repos_->path(), {"clone", "-q", "--bare", work.path(), "private/project.git"});

        // Everything libgit2 does from here on sees the authority.
        IsolatedGitEnvironment::SetUp();

        const std::string script = std::string(QUELLORN_GIT_TEST_DIR) + "/https_git_server.mjs";
        server_ = std::make_unique<ServerProcess>(
            std::vector<std::string>{"node", script, *pki_ / "server.pem", *pki_ / "server.key", repos_->path()},
            repos_->path());
        // Same script and same repositories as the first server; only the certificate and key
        // differ, so a different outcome points to the certificate.
        rogue_ = std::make_unique<ServerProcess>(
            std::vector<std::string>{"node", script, *pki_ / "rogue.pem", *pki_ / "rogue.key", repos_->path()},
            repos_->path());
        // The ports can be read at once because the ServerProcess constructors have already waited
        // for the first line.
        port = port_of(*server_);
        rogue_port = port_of(*rogue_);
    }
    // The servers are stopped and waited for before the folders with their repositories and keys
    // are released; the private home goes last.
    void TearDown() override {
        server_.reset();
        rogue_.reset();
        repos_.reset();
        pki_.reset();
        IsolatedGitEnvironment::TearDown();
    }

    // Turns {"port":40123} into "40123". A first line without a usable port gives "0", which
    // HttpsClone::SetUp checks for.
    static std::string port_of(const ServerProcess& server) {
        auto v = json::parse(server.first_line());
        if (!v || !v->find("port")) return "0";
        return std::to_string(v->find("port")->as_uint());
    }

    // Filled in by SetUp, so they are empty until RUN_ALL_TESTS has started the environment.
    std::string port, rogue_port, head;

private:
    std::unique_ptr<TempDir> pki_, repos_;
    std::unique_ptr<ServerProcess> server_, rogue_;
};

// Set in main before the tests run. GoogleTest owns the object once it is registered, so nothing
// here deletes it.
HttpsEnvironment* environment = nullptr;

// Each test gets its own destination folder and dispatcher, while the servers are shared by the
// whole program.
class HttpsClone : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so a server that did
    // not start is reported as such and not as a failed clone.
    void SetUp() override { ASSERT_NE(environment->port, "0") << "the HTTPS server did not start"; }
    std::string url(const std::string& path, const std::string& userinfo = "") const {
        return "https://" + userinfo + "127.0.0.1:" + environment->port + "/" + path;
    }
    std::string clone_args(const std::string& u) const {
        return "{\"url\":" + q(u) + ",\"destRoot\":" + q(dest.path()) + "}";
    }
    // Every file below `dir` whose bytes contain `needle`.
    static std::vector<std::string> files_containing(const std::string& dir, const std::string& needle) {
        std::vector<std::string> found;
        for (const auto& e : stdfs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && read_file(e.path().string()).find(needle) != std::string::npos)
                found.push_back(e.path().string());
        return found;
    }
    // HOME is read as each fixture is built, after the environment has replaced it with the
    // private home.
    TempDir dest{"quellorn-git", std::getenv("HOME")};
    GitHarness h;
};

TEST_F(HttpsClone, ClonesAndReportsProgress) {
    const std::string u = url("project.git");
    // The answer is the new folder as a JSON string; its name is the last part of the URL without
    // ".git".
    EXPECT_EQ(h.ok("git_clone", clone_args(u)), q(dest / "project"));
    EXPECT_EQ(Repo::trim_line(git(dest / "project", {"rev-parse", "HEAD"})), environment->head);
    EXPECT_EQ(read_file(dest / "project/src/file2.txt"), "content 2\n");
    EXPECT_EQ(Repo::trim_line(git(dest / "project", {"config", "remote.origin.url"})), u);

    std::vector<json::Value> progress;
    for (const auto& e : h.harness.app->events())
        if (e.name == "git:clone:progress") progress.push_back(parse(e.payload));
    ASSERT_FALSE(progress.empty());
    // The 20 characters are exactly the opening brace, the quoted key and its colon. This also
    // requires the first event of the run to be a progress report.
    EXPECT_EQ(h.harness.app->events().front().payload.substr(0, 20), R"({"received_objects":)");
    const auto& last = progress.back();
    // The last report must show the finished transfer, so dropping the final update would fail
    // here.
    EXPECT_EQ(last.find("received_objects")->as_uint(), last.find("total_objects")->as_uint());
    EXPECT_GT(last.find("received_bytes")->as_uint(), 0u);
}

TEST_F(HttpsClone, CredentialsInTheUrlAreUsedButNeverStored) {
    // %21 is the percent-encoded form of "!", so the password needs decoding before use.
    const std::string u = url("private/project.git", "alice:s3cret%21pw@");
    EXPECT_EQ(h.ok("git_clone", clone_args(u)), q(dest / "project"));
    EXPECT_EQ(Repo::trim_line(git(dest / "project", {"config", "remote.origin.url"})), url("private/project.git"));
    // "s3cret" comes before the encoded character, so the search finds the password in either
    // form.
    EXPECT_EQ(files_containing(dest / "project/.git", "s3cret"), std::vector<std::string>{});
    EXPECT_EQ(files_containing(dest / "project/.git", "alice"), std::vector<std::string>{});
    for (const auto& e : h.harness.app->events()) EXPECT_EQ(e.payload.find("s3cret"), std::string::npos);
}

TEST_F(HttpsClone, RefusedCredentialsAnswerAuthAndLeaveNothing) {
    // Missing and wrong credentials must give the same code, and the folder is checked after each
    // attempt.
    EXPECT_EQ(h.fails("git_clone", clone_args(url("private/project.git"))), R"({"code":"auth"})");
    EXPECT_FALSE(exists_no_follow(dest / "project"));
    EXPECT_EQ(h.fails("git_clone", clone_args(url("private/project.git", "alice:wrong-password@"))), R"({"code":"auth"})");
    EXPECT_FALSE(exists_no_follow(dest / "project"));
}

TEST_F(HttpsClone, NetworkFailures) {
    // a certificate that the authority did not sign
    auto rogue = parse(h.fails("git_clone", clone_args("https://127.0.0.1:" + environment->rogue_port + "/project.git")));
    EXPECT_EQ(rogue.find("code")->as_string(), "network");
    // The code alone would also fit a refused connection, for example if the second server had not
    // started; the word "certificate" tells the two apart.
    EXPECT_NE(rogue.find("message")->as_string().find("certificate"), std::string::npos) << json::to_string(rogue);
    // a repository the server does not have
    auto missing = parse(h.fails("git_clone", clone_args(url("nothing-here.git"))));
    EXPECT_EQ(missing.find("code")->as_string(), "network") << json::to_string(missing);
    // Checked once at the end, so neither failure may leave even an empty folder behind.
    EXPECT_TRUE(stdfs::is_empty(dest.path()));
}

}  // namespace
}  // namespace quellorn::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests reach the ports and the head commit through this pointer, so it is set before
    // RUN_ALL_TESTS.
    quellorn::testing::environment = new quellorn::testing::HttpsEnvironment;
    ::testing::AddGlobalTestEnvironment(quellorn::testing::environment);
    return RUN_ALL_TESTS();
}
