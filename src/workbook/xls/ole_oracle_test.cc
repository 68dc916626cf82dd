// The tool's compound-file reader held against two others over every
// compound file the repository has or makes (the committed fixtures and
// examples, the hostile corpus, files made in memory): libgsf, which the
// tool used before, and olefile (src/workbook/xls/olefile_dump.py). Wherever
// two readers both read a file they must agree on the root storage's
// entries and on the workbook stream byte for byte; where one reads a
// file and another refuses it, the file must be one of the differences
// listed below, each with its reason.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "support/subprocess.h"
#include "workbook/xls/ole_container.h"
#include "workbook/xls/test_files.h"

namespace {

using xls_test::bytes;

// What a reader made of one file.
struct reading {
  bool opened = false;
  std::vector<std::string> names;  // the root's entries, sorted
  std::optional<bytes> workbook;   // the Workbook or Book stream, read whole
};

struct sample {
  std::string name;
  bytes data;
};

bool same_ascii_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return g_ascii_tolower(x) == g_ascii_tolower(y); });
}

reading read_ours(const bytes& data) {
  reading out;
  const auto file = compound_file::open(data);
  if (!file) return out;
  out.opened = true;
  for (const compound_entry& entry : file->root_entries()) out.names.push_back(entry.name);
  std::ranges::sort(out.names);
  if (const auto stream = read_workbook_stream(data)) out.workbook = bytes(stream->begin(), stream->end());
  return out;
}

struct g_object_deleter {
  void operator()(void* object) const { g_object_unref(object); }
};

void drop_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libgsf makes an entry for each sibling of the root and, having no
// parent to hang it on, never frees it (the sanitizer build reports the
// leak). The tool refused such files before asking libgsf; so does this.
bool root_has_siblings(const bytes& file) {
  if (file.size() < 512) return false;
  const unsigned shift = file[0x1E] | file[0x1F] << 8;
  if (shift != 9 && shift != 12) return false;
  const std::uint64_t root = (std::uint64_t{file[0x30] | file[0x31] << 8 | file[0x32] << 16 |
                                            static_cast<std::uint32_t>(file[0x33]) << 24} +
                              1)
                             << shift;
  if (root + 0x4C > file.size()) return false;
  for (std::size_t i = 0; i < 8; ++i)
    if (file[root + 0x44 + i] != 0xFF) return true;
  return false;
}

reading read_gsf(const bytes& data) {
  static const bool quiet = [] {
    g_log_set_default_handler(drop_message, nullptr);
    gsf_init();
    return true;
  }();
  (void)quiet;
  reading out;
  if (root_has_siblings(data)) return out;
  std::unique_ptr<GsfInput, g_object_deleter> source(
      gsf_input_memory_new(data.data(), static_cast<gsf_off_t>(data.size()), FALSE));
  std::unique_ptr<GsfInfile, g_object_deleter> root(gsf_infile_msole_new(source.get(), nullptr));
  if (!root) return out;
  out.opened = true;
  int workbook = -1, book = -1;
  for (int i = 0; i < gsf_infile_num_children(root.get()); ++i) {
    const char* name = gsf_infile_name_by_index(root.get(), i);
    out.names.emplace_back(name != nullptr ? name : "");
    if (workbook < 0 && same_ascii_name(out.names.back(), "Workbook")) workbook = i;
    if (book < 0 && same_ascii_name(out.names.back(), "Book")) book = i;
  }
  std::ranges::sort(out.names);
  const int index = workbook >= 0 ? workbook : book;
  if (index < 0) return out;
  std::unique_ptr<GsfInput, g_object_deleter> stream(gsf_infile_child_by_index(root.get(), index));
  if (!stream || gsf_input_size(stream.get()) > static_cast<gsf_off_t>(data.size())) return out;
  bytes copy(static_cast<std::size_t>(gsf_input_size(stream.get())));
  if (copy.empty() || gsf_input_read(stream.get(), copy.size(), copy.data()) != nullptr) out.workbook = copy;
  return out;
}

bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One olefile run over all samples, its findings read back from files.
std::vector<reading> read_olefile(const std::vector<sample>& samples) {
  const std::filesystem::path dir = scratch_path("olefile");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "in");
  std::vector<std::string> arguments{source_path("src/workbook/xls/olefile_dump.py"), dir.string()};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto path = dir / "in" / std::to_string(i);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples[i].data.data()),
               static_cast<std::streamsize>(samples[i].data.size()));
    arguments.push_back(path.string());
  }
  const process_result run =
      run_process("/usr/bin/python3", arguments, std::nullopt, std::chrono::seconds(120));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::vector<reading> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::ifstream entries(dir / (std::to_string(i) + ".entries"));
    std::string line;
    if (!std::getline(entries, line) || line == "refused") continue;
    out[i].opened = true;
    do out[i].names.push_back(line.substr(line.find('\t') + 1));
    while (std::getline(entries, line));
    std::ranges::sort(out[i].names);
    if (const auto workbook = dir / (std::to_string(i) + ".workbook"); std::filesystem::exists(workbook))
      out[i].workbook = read_file(workbook);
  }
  std::filesystem::remove_all(dir);
  return out;
}

bool is_compound_file(const bytes& data) {
  constexpr std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return data.size() >= 8 && std::equal(std::begin(signature), std::end(signature), data.begin());
}

std::vector<sample> samples() {
  std::vector<sample> out;
  auto add_tree = [&](const std::filesystem::path& top, const std::string& label) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
      if (entry.is_regular_file()) paths.push_back(entry.path());
    std::ranges::sort(paths);
    for (const auto& path : paths)
      if (bytes data = read_file(path); is_compound_file(data))
        out.push_back({label + std::filesystem::relative(path, top).string(), std::move(data)});
  };
  for (const char* top : {"examples", "tests", "fuzz", "bench"})
    add_tree(source_path(top), std::string(top) + "/");
  add_tree(HOSTILE_CORPUS_DIR, "hostile/");
  // Layouts the committed files lack: 4096-byte sectors, many entries, small and empty streams.
  const bytes stream = xls_test::fixture("lo_cells.xls");
  std::vector<std::pair<std::string, bytes>> streams{{"Workbook", bytes(5000, 0x42)},
                                                     {"Tiny", bytes(1, 1)},
                                                     {"Empty", {}},
                                                     {"\x05SummaryInformation", bytes(300, 2)}};
  for (int i = 0; i < 20; ++i) streams.push_back({"S" + std::to_string(i), bytes(64 * i + 1, 3)});
  out.push_back({"made/version-3", xls_test::compound_file(streams, 9)});
  out.push_back({"made/version-4", xls_test::compound_file(streams, 12)});
  streams[0].second.resize(100);
  out.push_back({"made/small-workbook-version-4", xls_test::compound_file(streams, 12)});
  return out;
}

std::string summary(const reading& r) {
  if (!r.opened) return "refused";
  return r.workbook ? "read, workbook " + std::to_string(r.workbook->size()) + " bytes" : "read, no workbook";
}

// Files of which one of our reader and libgsf gives the workbook stream
// and the other does not, and why; olefile's answer is shown beside them.
struct known_difference {
  const char* sample;
  const char* ours;
  const char* gsf;
  const char* olefile;
  const char* why;
};

constexpr known_difference differences[] = {
#include "ole_oracle_differences.inc"
};

TEST(ole_oracle, agrees_with_libgsf_and_olefile_on_every_compound_file) {
  const std::vector<sample> files = samples();
  ASSERT_GT(files.size(), 100u);
  const std::vector<reading> olefile = read_olefile(files);
  std::map<std::string, std::string> parted;
  std::map<std::string, int> compared;
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    const reading ours = read_ours(files[i].data);
    const reading gsf = read_gsf(files[i].data);
    for (const auto& [oracle, other] : {std::pair{"libgsf", &gsf}, std::pair{"olefile", &olefile[i]}}) {
      SCOPED_TRACE(oracle);
      if (ours.workbook && other->workbook) {
        // libgsf leaves out the entries of a directory sector the file
        // holds only part of; we read the entries that are there.
        if (oracle == std::string("olefile") || files[i].data.size() % 512 == 0)
          EXPECT_EQ(ours.names, other->names);
        else
          EXPECT_TRUE(std::ranges::includes(ours.names, other->names));
        EXPECT_TRUE(*ours.workbook == *other->workbook);
        ++compared[oracle];
      }
    }
    if (ours.workbook.has_value() != gsf.workbook.has_value())
      parted[files[i].name] =
          "ours " + summary(ours) + "; libgsf " + summary(gsf) + "; olefile " + summary(olefile[i]);
  }
  std::printf("%zu compound files; workbook streams compared with libgsf on %d, with olefile on %d\n",
              files.size(), compared["libgsf"], compared["olefile"]);
  EXPECT_GE(compared["libgsf"], 50);
  EXPECT_GE(compared["olefile"], 50);
  for (const known_difference& known : differences) {
    SCOPED_TRACE(known.sample);
    const auto found = parted.find(known.sample);
    ASSERT_NE(found, parted.end()) << "the readers now agree";
    EXPECT_EQ(found->second,
              std::string("ours ") + known.ours + "; libgsf " + known.gsf + "; olefile " + known.olefile);
    parted.erase(found);
  }
  for (const auto& [name, how] : parted) ADD_FAILURE() << name << ": " << how;
}

}  // namespace
