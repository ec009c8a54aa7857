// The forms of ui_config.json's values and the typed reads of a table's keys, which every record of
// the file shares: a value of another form than its key's counts as absent.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvex::ui_config {

using Json = nlohmann::ordered_json;

// JSON forms of the file's values.
enum class Forma { texto, numero, booleano, tabla, lista };

struct ClaveUi {
    std::string_view nombre;
    Forma forma;
};

// True when `v` has the form `forma` (any JSON number counts as a number; true and false do not).
bool tiene_forma(const Json& v, Forma forma);
// The value under `clave` of the object `tabla` when it has the form `forma`; nullptr when `tabla`
// is no object, the key is absent or its value has another form.
const Json* valor_de(const Json& tabla, std::string_view clave, Forma forma);

// Typed reads of the object `tabla` with a default for an absent value or one of another form.
std::string texto_de(const Json& tabla, std::string_view clave, std::string_view defecto);
bool booleano_de(const Json& tabla, std::string_view clave, bool defecto);

// The text entries of an object (a colour table), key by key; nothing of a value that is no text.
std::map<std::string, std::string> textos_de(const Json& tabla);

// A stored value as the text a settings window shows for it: a text as it is, a number as JSON
// writes it ("85", "85.0"), true/false, nothing for null, any other value in its JSON form.
std::string json_text(const Json& value);
// What a settings window shows of `clave` in `tabla`: its stored value as json_text, else (absent,
// or `tabla` no object) `defecto`.
std::string mostrado_de(const Json& tabla, std::string_view clave, std::string_view defecto);

}  // namespace quorvex::ui_config
