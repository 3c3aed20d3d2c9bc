// What the drop watch, the file chooser and the page's requests share: the lent files, their
// analyses, and the listings waiting for a drop's files to open (see file_drop_gtk.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/dropped_files.hpp"
#include "shell/file_analysis.hpp"
#include "shell/preview_audio.hpp"

namespace orlenna::shell {

struct GivenFile {
  std::string path;
  std::string name;  // for display, in UTF-8
};

struct FileServices {
  DroppedFiles dropped;
  FileAnalyses analyses;
  // Shared with the worker threads that decode its windows, which may outlive the view.
  std::shared_ptr<PreviewAudio> previews = std::make_shared<PreviewAudio>();
  std::vector<WebKitURISchemeRequest*> waiting_listings;  // each holds a reference until answered

  FileServices();
};

// Opens `files` on a worker thread; the page's listing waits until they are open or refused.
void open_given_files(FileServices& services, std::vector<GivenFile> files);

// The local files behind a list of URIs (no file-system access: a path is only computed).
std::vector<GivenFile> local_files(const char* const* uris);

}  // namespace orlenna::shell
