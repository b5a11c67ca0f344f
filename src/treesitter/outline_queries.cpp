/*
 * Holds the query text of each language and finds it by exact, case-sensitive name.
 * extract_outline makes an item only from a match that captured @name and a capture whose name
 * outline_kind_for_capture knows, so a misspelt kind drops its items without an error. Several
 * patterns can match one definition. Items are then sorted by where the kind capture starts, and
 * of two neighbours with the same name and line the first stays, so the node that carries the kind
 * capture also decides which kind wins.
 */
#include "treesitter/outline_queries.hpp"

#include <array>
#include <utility>

namespace quellorn::treesitter {
namespace {

constexpr std::string_view kC = R"scm(
(function_definition declarator: (function_declarator declarator: (identifier) @name)) @function
(declaration declarator: (function_declarator declarator: (identifier) @name)) @function
(struct_specifier name: (type_identifier) @name) @struct
(enum_specifier name: (type_identifier) @name) @enum
(type_definition declarator: (type_identifier) @name) @type
)scm";

// A name behind a qualifier counts as a method: `void A::f() {}` gives the method f, without its
// scope.
constexpr std::string_view kCpp = R"scm(
(function_definition declarator: (function_declarator declarator: (identifier) @name)) @function
(function_definition declarator: (function_declarator declarator: (qualified_identifier name: (identifier) @name))) @method
(class_specifier name: (type_identifier) @name) @class
(struct_specifier name: (type_identifier) @name) @struct
(enum_specifier name: (type_identifier) @name) @enum
(namespace_definition name: (namespace_identifier) @name) @module
(type_definition declarator: (type_identifier) @name) @type
)scm";

constexpr std::string_view kGo = R"scm(
(function_declaration name: (identifier) @name) @function
(method_declaration name: (field_identifier) @name) @method
(type_declaration (type_spec name: (type_identifier) @name type: (struct_type))) @struct
(type_declaration (type_spec name: (type_identifier) @name type: (interface_type))) @interface
(type_declaration (type_spec name: (type_identifier) @name)) @type
(const_declaration (const_spec name: (identifier) @name)) @constant
(var_declaration (var_spec name: (identifier) @name)) @variable
)scm";

// Constructors are listed as methods. `int a, b;` gives two fields at one position, and both stay
// because their names differ.
constexpr std::string_view kJava = R"scm(
(class_declaration name: (identifier) @name) @class
(interface_declaration name: (identifier) @name) @interface
(enum_declaration name: (identifier) @name) @enum
(method_declaration name: (identifier) @name) @method
(constructor_declaration name: (identifier) @name) @method
(field_declaration declarator: (variable_declarator name: (identifier) @name)) @field
)scm";

// OutlineKind has no trait or static, so these answer as interface and constant. `impl Display for
// Foo` matches both impl patterns and gives two class items, Display and Foo, at one position;
// `impl Foo` gives just Foo.
constexpr std::string_view kRust = R"scm(
(function_item name: (identifier) @name) @function
(struct_item name: (type_identifier) @name) @struct
(enum_item name: (type_identifier) @name) @enum
(trait_item name: (type_identifier) @name) @interface
(type_item name: (type_identifier) @name) @type
(const_item name: (identifier) @name) @constant
(static_item name: (identifier) @name) @constant
(mod_item name: (identifier) @name) @module
(impl_item trait: (type_identifier) @name) @class
(impl_item type: (type_identifier) @name) @class
)scm";

// Functions match at any depth, so a method in a class is listed as a function. Assignments must
// sit directly under the module, which leaves out those inside functions and classes.
constexpr std::string_view kPython = R"scm(
(function_definition name: (identifier) @name) @function
(class_definition name: (identifier) @name) @class
(module (expression_statement (assignment left: (identifier) @name))) @variable
)scm";

// For `export function f() {}` the export starts at column 1 and the function at column 8, so the
// export sorts first and the function is dropped. `const f = () => 1` matches as function and as
// variable at the same position, where the first match returned stays. Declarations inside
// function bodies match too.
constexpr std::string_view kJavascript = R"scm(
(function_declaration name: (identifier) @name) @function
(generator_function_declaration name: (identifier) @name) @function
(method_definition name: (property_identifier) @name) @method
(class_declaration name: (identifier) @name) @class
(lexical_declaration (variable_declarator name: (identifier) @name value: [(arrow_function) (function_expression)])) @function
(lexical_declaration (variable_declarator name: (identifier) @name)) @variable
(variable_declaration (variable_declarator name: (identifier) @name)) @variable
(export_statement (function_declaration name: (identifier) @name)) @export
)scm";

// Class names are type_identifier nodes here but identifier nodes in the JavaScript grammar, so
// the two texts can't be merged. A pattern added here must name nodes that both the typescript and
// the tsx grammar have.
constexpr std::string_view kTypescript = R"scm(
(function_declaration name: (identifier) @name) @function
(generator_function_declaration name: (identifier) @name) @function
(method_definition name: (property_identifier) @name) @method
(method_signature name: (property_identifier) @name) @method
(class_declaration name: (type_identifier) @name) @class
(interface_declaration name: (type_identifier) @name) @interface
(enum_declaration name: (identifier) @name) @enum
(type_alias_declaration name: (type_identifier) @name) @type
(lexical_declaration (variable_declarator name: (identifier) @name value: [(arrow_function) (function_expression)])) @function
(lexical_declaration (variable_declarator name: (identifier) @name)) @variable
(variable_declaration (variable_declarator name: (identifier) @name)) @variable
(public_field_definition name: (property_identifier) @name) @field
(export_statement (function_declaration name: (identifier) @name)) @export
)scm";

// Each element with a start tag gives an item named by its tag. In `<li>a</li><li>b</li>` on one
// line the two items are neighbours of the same name, so one stays.
constexpr std::string_view kHtml = R"scm(
(element (start_tag (tag_name) @name)) @field
)scm";

// `.a, .b {}` gives two items, a and b, both at the start of the rule. The names come without the
// dot or the hash sign.
constexpr std::string_view kCss = R"scm(
(rule_set (selectors (class_selector (class_name) @name))) @class
(rule_set (selectors (id_selector (id_name) @name))) @field
(keyframes_statement (keyframes_name) @name) @function
)scm";

// Only the keys of the top-level object.
constexpr std::string_view kJson = R"scm(
(document (object (pair key: (string (string_content) @name)) @field))
)scm";

// Only the keys of the top-level block mapping.
constexpr std::string_view kYaml = R"scm(
(stream (document (block_node (block_mapping (block_mapping_pair key: (flow_node) @name) @field))))
)scm";

// The level is not kept: `# A` and `### A` both give a heading named A.
constexpr std::string_view kMarkdown = R"scm(
(atx_heading (inline) @name) @heading
(setext_heading (paragraph) @name) @heading
)scm";

// The SQL grammar has no node for stored procedures, so there is no pattern for them:
// a pattern naming a node the grammar lacks would fail the whole query.
constexpr std::string_view kSql = R"scm(
(create_table (object_reference (identifier) @name)) @class
(create_view (object_reference (identifier) @name)) @interface
(create_function (object_reference (identifier) @name)) @function
)scm";

constexpr std::string_view kBash = R"scm(
(function_definition name: (word) @name) @function
(variable_assignment name: (variable_name) @name) @variable
)scm";

// The names must equal those in the supported languages' table, since build_outline looks up by
// that name. The size is written out: a 17th entry needs it raised, and a removed one needs it
// lowered, or an empty pair is left at the end.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kQueries = {{
    {"javascript", kJavascript},
    {"typescript", kTypescript},
    {"tsx", kTypescript},
    {"python", kPython},
    {"rust", kRust},
    {"go", kGo},
    {"java", kJava},
    {"c", kC},
    {"cpp", kCpp},
    {"html", kHtml},
    {"css", kCss},
    {"json", kJson},
    {"yaml", kYaml},
    {"markdown", kMarkdown},
    {"sql", kSql},
    {"bash", kBash},
}};

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::optional<std::string_view> outline_query_source(std::string_view language) {
    for (const auto& [name, text] : kQueries) {
        if (name == language) return text;
    }
    return std::nullopt;
}

}  // namespace quellorn::treesitter
