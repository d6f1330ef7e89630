/*
 * The key-value store service. Page calls name a store by a checked relative path. "load" creates
 * a Store under the data folder from defaults plus the file's contents, and later operations act
 * on that in-memory copy. A change is written at once only for a store loaded with auto_save;
 * otherwise it is written by "save" and by on_exit. handle checks the operation name against its
 * list, and run does the work, returning a result or a failure that becomes the call's answer.
 */
#include "shell/services/store.hpp"

#include <cstdio>

#include "shell/services/args.hpp"
#include "shell/services/json_file.hpp"
#include "shell/services/scripts.hpp"

namespace tarnwick::shell::services {

namespace fs = std::filesystem;
using nlohmann::json;

// Defaults that are not an object become an empty object, and the entries start as a copy of the
// defaults.
Store::Store(fs::path file, json defaults, bool auto_save)
    : file_(std::move(file)),
      defaults_(defaults.is_object() ? std::move(defaults) : json::object()),
      entries_(defaults_),
      auto_save_(auto_save) {}

std::optional<std::string> Store::reload() {
  JsonFileRead read = read_json_file(file_, [](const json& value) { return value.is_object(); });
  // Reset before the overlay, so keys from an earlier load that are now absent from the file, and
  // not in the defaults, are gone.
  entries_ = defaults_;
  if (read.problem) {
    std::string note = file_.string() + " " + *read.problem;
    // The note names the file and the problem, and then says where the file was kept, or that it
    // could not be moved aside.
    note += read.kept_as ? "; kept as " + read.kept_as->string() : "; it could not be moved aside";
    return note;
  }
  if (read.found) {
    // Only the top level is merged. Defaults {"a":0,"b":2} with file {"a":1} give {"a":1,"b":2}; a
    // nested object in the file replaces the default object whole.
    for (auto& [key, value] : read.value.items()) entries_[key] = std::move(value);
  }
  return std::nullopt;
}

// Writes all current entries, defaults included.
Status Store::save() const { return write_json_file(file_, entries_); }

const json* Store::get(const std::string& key) const {
  auto found = entries_.find(key);
  // The pointer points into entries_, so a later set, erase, clear, reset or reload can invalidate
  // it.
  return found == entries_.end() ? nullptr : &*found;
}

void Store::set(const std::string& key, json value) { entries_[key] = std::move(value); }

bool Store::erase(const std::string& key) { return entries_.erase(key) > 0; }

// clear empties the store, defaults too, while reset goes back to the defaults.
void Store::clear() { entries_ = json::object(); }

void Store::reset() { entries_ = defaults_; }

Result<std::string> store_name(std::string_view path) {
  fs::path given(path);
  // The NUL check must come before any further use of the path.
  if (path.empty() || path.find('\0') != std::string_view::npos) {
    return fail("invalid store path \"" + std::string(path) + "\"");
  }
  if (given.is_absolute()) {
    return fail("invalid store path \"" + std::string(path) + "\": stores live in the data folder");
  }
  fs::path normal = given.lexically_normal();
  // Examples: "settings/./ui.json" becomes "settings/ui.json". "../x" and "a/../.." begin with
  // "..", and "a/.." normalises to ".", so all three are rejected. "dir/" keeps its trailing
  // slash, has no file name, and is rejected too.
  if (normal.empty() || normal == "." || *normal.begin() == ".." || !normal.has_filename()) {
    return fail("invalid store path \"" + std::string(path) + "\": stores live in the data folder");
  }
  return normal.string();
}

StoreService::StoreService(std::optional<fs::path> data_dir) : data_dir_(data_dir.value_or(fs::path())) {}

void StoreService::init(ServiceHost& host) {
  if (data_dir_.empty()) data_dir_ = host.data_dir();
}

std::string StoreService::init_script() const { return scripts::service_script("store", "store", scripts::kStore); }

Store* StoreService::find(const std::string& name) {
  auto found = stores_.find(name);
  return found == stores_.end() ? nullptr : found->second.get();
}

Result<Store*> StoreService::loaded(std::string_view operation, const json& args) {
  Args read(args, operation);
  auto path = read.path("path");
  if (!path) return path.failure();
  auto name = store_name(*path);
  if (!name) return name.failure();
  Store* store = find(*name);
  if (store == nullptr) return fail("store \"" + *name + "\" is not loaded");
  return store;
}

Result<json> StoreService::run(std::string_view operation, const json& args) {
  Args read(args, operation);
  if (operation == "load") {
    auto path = read.path("path");
    if (!path) return path.failure();
    auto name = store_name(*path);
    if (!name) return name.failure();
    // A second load returns the existing store's name and ignores its own defaults and auto_save.
    if (find(*name) != nullptr) return json(*name);  // a second load gives the same store
    json defaults = json::object();
    // When "defaults" is absent, the store starts from an empty object.
    if (const json* given = read.find("defaults")) {
      if (!given->is_object()) return read.wrap("defaults", "invalid type: expected a map");
      defaults = *given;
    }
    auto auto_save = read.boolean_or("auto_save", false);
    if (!auto_save) return auto_save.failure();
    auto store = std::make_unique<Store>(data_dir_ / *name, std::move(defaults), *auto_save);
    // A bad file is only reported, and the load still succeeds with the defaults.
    if (auto note = store->reload()) std::fprintf(stderr, "store: %s\n", note->c_str());
    stores_.emplace(*name, std::move(store));
    return json(*name);
  }
  if (operation == "get_store") {
    auto path = read.path("path");
    if (!path) return path.failure();
    auto name = store_name(*path);
    if (!name) return name.failure();
    // Answers null when the store is not loaded, instead of failing.
    return find(*name) != nullptr ? json(*name) : json();
  }

  // Every operation below needs a store that was loaded earlier.
  auto found = loaded(operation, args);
  if (!found) return found.failure();
  Store& store = **found;
  bool changed = false;
  json answer;
  if (operation == "get" || operation == "has" || operation == "delete" || operation == "set") {
    auto key = read.string("key");
    if (!key) return key.failure();
    if (operation == "get") {
      const json* value = store.get(*key);
      // "exists" tells a stored null apart from a missing key.
      return json{{"exists", value != nullptr}, {"value", value != nullptr ? *value : json()}};
    }
    if (operation == "has") return json(store.get(*key) != nullptr);
    if (operation == "delete") {
      // delete counts as a change only when a key was actually removed, and it answers that as a
      // boolean.
      changed = store.erase(*key);
      answer = changed;
    } else {
      auto value = read.value("value");
      if (!value) return value.failure();
      // set always counts as a change, even when the value is the same.
      store.set(*key, std::move(*value));
      changed = true;
    }
  } else if (operation == "clear") {
    store.clear();
    changed = true;
  } else if (operation == "reset") {
    store.reset();
    changed = true;
  } else if (operation == "keys" || operation == "values" || operation == "entries") {
    json list = json::array();
    // nlohmann::json keeps object keys in a std::map, so the lists come out sorted by key.
    for (const auto& [key, value] : store.entries().items()) {
      if (operation == "keys") list.push_back(key);
      if (operation == "values") list.push_back(value);
      if (operation == "entries") list.push_back(json::array({key, value}));
    }
    return list;
  } else if (operation == "length") {
    return json(store.entries().size());
  } else if (operation == "reload") {
    // reload does not count as a change, so it never triggers an auto-save.
    if (auto note = store.reload()) std::fprintf(stderr, "store: %s\n", note->c_str());
  } else if (operation == "save") {
    auto saved = store.save();
    if (!saved) return saved.failure();
  } else {
    return fail("unknown store operation " + std::string(operation));
  }
  // A failed auto-save is only printed, and the operation still succeeds. The answer is null,
  // except for delete.
  if (changed && store.auto_save()) {
    if (auto saved = store.save(); !saved) std::fprintf(stderr, "store: %s\n", saved.error().c_str());
  }
  return answer;
}

bool StoreService::handle(std::string_view operation, Call& call) {
  // This list has to match the operations in run; a name missing here is never handed to run.
  static constexpr std::string_view kOperations[] = {"load",    "get_store", "get",    "set",  "has",
                                                     "delete",  "clear",     "reset",  "keys", "values",
                                                     "entries", "length",    "reload", "save"};
  bool known = false;
  for (std::string_view op : kOperations) known = known || op == operation;
  // Operations that are not known are left untaken, for another handler.
  if (!known) return false;
  Result<json> result = run(operation, call.args);
  if (result) {
    call.reply.resolve(std::move(*result));
  } else {
    call.reply.reject(result.error());
  }
  return true;
}

// Each loaded store is written here, whether or not it changed and whatever its auto_save setting.
void StoreService::on_exit() {
  for (const auto& [name, store] : stores_) {
    if (auto saved = store->save(); !saved) {
      std::fprintf(stderr, "store: %s not written at exit: %s\n", name.c_str(), saved.error().c_str());
    }
  }
}

}  // namespace tarnwick::shell::services
