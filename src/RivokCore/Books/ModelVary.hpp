#pragma once

// ModelVary lives beside the models now (the props book holds one); this
// name keeps older includes working.
#include "RivokCore/Models/ModelVary.hpp"
