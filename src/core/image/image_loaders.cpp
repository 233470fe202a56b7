// Image loaders. Until the decoders are built there is nothing to start.
#include "image/image_loaders.h"

namespace mirvo::image {

bool initialise_image_loaders() { return true; }

}  // namespace mirvo::image
