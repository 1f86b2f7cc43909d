#pragma once
// The Tiled project of a content folder (content/pocketleap.tiled-project with its object types
// file content/objecttypes.xml, Tiled 1.8's formats), written from the templates so the two never
// drift: `pocketleap --export-tiled-project content` (a test checks the shipped files are current).
//
// Each template the maps place is an object type named after it (the class a map object or a
// palette tile carries), with a property per field a level maker sets on it, of its type and
// with the template's value as its default: the fields of the template root's game components
// (the engine's own - bodies, colliders, sprites, animators, UI - are left out, as are fields
// that refer to the object's own parts), named "field", or "Class.field" where an earlier
// component has a field of that name. Kinds: bool, int, float and string as they are; a list of
// points (waypoints), a point and a reference to another object are "object" properties (a
// polyline, a point object, or the object), as the map loader reads them; fields of other kinds
// are not listed.
// The project opens the content folder and has two commands: check the levels and play the open
// map in the window.
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace pl {

// The object templates (classes) the maps in `levelsDir` place, sorted, each once; palette tiles
// count with their tile's class.
std::vector<std::string> placedTemplates(const std::string& levelsDir);

// One property of an object type.
struct TiledTypeField {
  std::string name;   // "field" or "Class.field"
  std::string type;   // Tiled's property type: bool, int, float, string, object
  std::string value;  // the default, as Tiled writes it in the object types file
};
struct TiledObjectType {
  std::string name;
  std::string color;  // "#rrggbb"
  std::vector<TiledTypeField> fields;
};

// The object type of template `templ` (loaded through `engine`); a template that does not load
// gives a type without fields, and the reason in `error`.
TiledObjectType tiledObjectType(Engine& engine, const std::string& templ, std::string* error = nullptr);

// The object types file (XML) of the templates, in their order.
std::string tiledObjectTypesXml(Engine& engine, const std::vector<std::string>& templates);
// The project file (JSON), naming the object types file `objectTypesFile` beside it.
std::string tiledProjectJson(const std::string& objectTypesFile = "objecttypes.xml");

constexpr const char* kTiledProjectFile = "pocketleap.tiled-project";
constexpr const char* kTiledObjectTypesFile = "objecttypes.xml";

// `pocketleap --export-tiled-project DIR`: writes both files into DIR from the content folder's
// templates and maps. Exit status.
int exportTiledProject(const std::string& dir);

}  // namespace pl
