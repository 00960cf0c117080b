/*
 * Hands the game's file reads and saves on to the toolbox and gives the answers back in the game's
 * own enums and strings. Results and save steps cross by a plain cast of their numbers, which
 * holds only while the compile-time checks pass. A save also passes through one shared pointer,
 * the caller's hook, so saves must not overlap or nest.
 */
#include "platform/files.h"

#include "toolbox/file_replace.h"
#include "toolbox/regular_file.h"

namespace {

// The values here are those of the host's parts, so they convert as they are.
template <typename Ours, typename Hosts>
constexpr bool same(Ours ours, Hosts hosts) {
    return static_cast<int>(ours) == static_cast<int>(hosts);
}
static_assert(same(FileRead::read, tovlak::FileRead::read) && same(FileRead::missing, tovlak::FileRead::missing) &&
              same(FileRead::failed, tovlak::FileRead::failed));
// Steps are cast the other way, from the toolbox's to the game's, on their way to the hook. A step
// added to either enum needs its own line here, as only the pairs named are compared.
static_assert(same(ReplaceStep::create_temporary, tovlak::ReplaceStep::create_temporary) &&
              same(ReplaceStep::write, tovlak::ReplaceStep::write) &&
              same(ReplaceStep::flush, tovlak::ReplaceStep::flush) &&
              same(ReplaceStep::close, tovlak::ReplaceStep::close) &&
              same(ReplaceStep::rename, tovlak::ReplaceStep::rename) &&
              same(ReplaceStep::flush_directory, tovlak::ReplaceStep::flush_directory));
static_assert(same(SaveResult::saved, tovlak::SaveResult::saved) &&
              same(SaveResult::unchanged, tovlak::SaveResult::unchanged) &&
              same(SaveResult::timed_out, tovlak::SaveResult::timed_out) &&
              same(SaveResult::given_up, tovlak::SaveResult::given_up) &&
              same(SaveResult::failed, tovlak::SaveResult::failed));

// The hook of the save under way.
bool (*save_hook)(ReplaceStep step) = nullptr;
}  // namespace

FileRead read_file_bytes(const std::string& path, size_t limit, std::string& bytes, std::string& error) {
    tovlak::FileContents file = tovlak::read_regular_file(path, limit);
    // Both strings are overwritten whatever the result, so nothing the caller held in them
    // survives.
    bytes = std::move(file.bytes);
    error = std::move(file.error);
    return static_cast<FileRead>(file.result);
}

std::string save_target(const std::string& path, std::string& error) { return tovlak::save_target(path, error); }

std::string folder_of(const std::string& path) { return tovlak::folder_of(path); }

SaveResult save_file(const std::string& target, std::string_view suffix, size_t read_limit, const FileUpdate& update,
                     const SaveWait& wait, std::string& error, bool (*hook)(ReplaceStep step)) {
    save_hook = hook;
    tovlak::ReplaceHook host_hook = nullptr;
    // The lambda captures nothing, so that it can become a plain function pointer; it finds the
    // caller's hook through save_hook, which must therefore be set before the save starts.
    if (hook) host_hook = [](tovlak::ReplaceStep step) { return save_hook(static_cast<ReplaceStep>(step)); };
    const tovlak::SaveOutcome outcome =
        tovlak::save_file(target, suffix, read_limit, update, tovlak::LockWait{wait.most_ms, wait.give_up}, host_hook);
    save_hook = nullptr;
    error = outcome.error;
    return static_cast<SaveResult>(outcome.result);
}
