// The engine in one include: entities, meshes, textures, lights, cameras, text, widgets,
// timelines, input, assets and the application with its frame loop.
#pragma once

#include "quorvex/engine/application.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/camera.hpp"
#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/input.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/main_thread_queue.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/engine/timeline.hpp"
#include "quorvex/engine/widgets.hpp"
