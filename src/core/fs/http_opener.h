// The HTTP opener, third and last of the chain and not searchable: an "http://" name
// opened for reading is downloaded once into the cache and then served from the
// cache file by the disk opener.
#pragma once

#include "mirvo/file.h"

namespace mirvo::fs {

// The one HTTP opener of the chain.
FileOpener* http_opener();

}  // namespace mirvo::fs
