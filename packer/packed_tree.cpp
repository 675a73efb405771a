#include "packed_tree.h"

#include "gzip.h"
#include "pack_error.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path &file, const std::string &bytes) {
  fs::create_directories(file.parent_path());
  const fs::path temporary = file.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
      throw pack_error_in(temporary, "cannot be written");
  }
  fs::rename(temporary, file);
}

} // namespace

void write_packed_tree(const fs::path &out,
                       const std::vector<PackedFile> &files) {
  std::set<std::string> written;
  for (const auto &file : files) {
    const fs::path name = fs::path(file.name).lexically_normal();
    if (name.empty() || name.is_absolute() || *name.begin() == "..")
      throw PackError("packed file name leaves the tree: " + file.name);
    if (!written.insert(name.generic_string() + ".gz").second)
      throw PackError("two packed files share the name " + file.name);
  }

  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto worker = [&] {
    try {
      for (std::size_t i = next++; i < files.size(); i = next++)
        write_file(out / (files[i].name + ".gz"),
                   gzip_compress(files[i].bytes));
    } catch (...) {
      std::lock_guard lock(failure_lock);
      if (!failure)
        failure = std::current_exception();
      next = files.size();
    }
  };
  const unsigned thread_count =
      std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(),
                                      static_cast<unsigned>(files.size())));
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < thread_count; ++t)
    threads.emplace_back(worker);
  worker();
  for (auto &thread : threads)
    thread.join();
  if (failure)
    std::rethrow_exception(failure);

  std::vector<fs::path> stale;
  for (const auto &entry : fs::recursive_directory_iterator(out))
    if (!entry.is_directory() &&
        !written.count(entry.path().lexically_relative(out).generic_string()))
      stale.push_back(entry.path());
  for (const auto &path : stale)
    fs::remove(path);
}
