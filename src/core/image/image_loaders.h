// Image loaders: start-up of the decoders.
#pragma once

namespace mirvo::image {

bool initialise_image_loaders();

}  // namespace mirvo::image
