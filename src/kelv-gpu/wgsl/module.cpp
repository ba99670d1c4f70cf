/*
 * Implements the compiled module: compile() runs the parser and then the checker, and the other
 * methods answer questions from the resulting tree. The parser does not assign a declaration's
 * `type`, so the queries that read it rely on the checker having run, and compile() returns a
 * Module only after that succeeded. Nothing is cached or indexed; each lookup scans the
 * declarations in source order.
 */
#include <fmt/format.h>

#include "kelv-gpu/wgsl/ast.hpp"
#include "kelv-gpu/wgsl/checker.hpp"
#include "kelv-gpu/wgsl/parser.hpp"
#include "kelv-gpu/wgsl/types.hpp"
#include "kelv-gpu/wgsl/wgsl.hpp"

namespace gpu::wgsl {

Module::Module(Module&&) noexcept = default;
Module& Module::operator=(Module&&) noexcept = default;
Module::~Module() = default;

std::expected<Module, std::string> Module::compile(std::string_view source, std::string_view file) {
  auto ast = parse(source, file);
  if (!ast) return std::unexpected(ast.error());
  Module m;
  m.ast_ = std::move(*ast);
  m.types_ = std::make_unique<TypeTable>();
  if (auto r = check(*m.ast_, *m.types_); !r) return std::unexpected(r.error());
  return m;
}

const std::string& Module::file() const {
  return ast_->file;
}

std::vector<EntryPoint> Module::entry_points() const {
  std::vector<EntryPoint> out;
  for (Decl* d : ast_->decls) {
    if (d->kind != DeclKind::Fn || d->stage.empty()) continue;
    // Any non-empty stage other than these two counts as compute.
    Stage s = d->stage == "vertex"     ? Stage::Vertex
              : d->stage == "fragment" ? Stage::Fragment
                                       : Stage::Compute;
    out.push_back({d->name, s});
  }
  return out;
}

std::vector<OverrideInfo> Module::overrides() const {
  std::vector<OverrideInfo> out;
  for (Decl* d : ast_->decls) {
    if (d->kind != DeclKind::Override) continue;
    // The id stays empty unless the source has an @id attribute.
    OverrideInfo o{d->name, std::nullopt, type_name(d->type), d->init != nullptr};
    if (auto id = attr_int(d->attrs, "id")) o.id = static_cast<uint32_t>(*id);
    out.push_back(std::move(o));
  }
  return out;
}

std::optional<StructLayout> Module::struct_layout(std::string_view name) const {
  for (Decl* d : ast_->decls) {
    // The name of an alias is not followed: only a struct declaration matches.
    if (d->kind != DeclKind::Struct || d->name != name) continue;
    const Type* t = d->type;
    StructLayout l;
    l.name = t->name;
    l.size = t->struct_size;
    l.align = t->struct_align;
    for (auto& m : t->members)
      l.members.push_back({m.name, type_name(m.type), m.offset, m.size, m.align});
    return l;
  }
  return std::nullopt;
}

std::optional<uint32_t> Module::var_size(std::string_view name) const {
  // The list holds module-scope declarations only, so a function's local variable is not found.
  for (Decl* d : ast_->decls)
    if (d->kind == DeclKind::Var && d->name == name && d->type) return size_of(d->type);
  return std::nullopt;
}

}  // namespace gpu::wgsl
