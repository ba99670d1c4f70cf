#pragma once
// Syntax tree of a WGSL module. Nodes live in the pools of `Ast` and point at
// each other with plain pointers; the checker fills the fields marked
// "checker" in place, so one `Ast` is parsed and checked exactly once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gpu::wgsl {

struct Type;
struct Decl;
struct Value;

// 1-based line and column of a token's first character.
struct Pos {
  uint32_t line = 0;
  uint32_t col = 0;
};

enum class ExprKind : uint8_t {
  IntLit,
  FloatLit,
  BoolLit,
  Ident,   // name with optional template list: x, vec3<f32>, array<f32, 4>
  Call,    // callee (an Ident expression) applied to args
  Index,   // args[0][args[1]]
  Member,  // args[0].name (field or swizzle)
  Unary,   // op args[0]
  Binary,  // args[0] op args[1]
};

enum class Op : uint8_t {
  None,
  // unary
  Neg,
  Not,
  BitNot,
  AddrOf,
  Deref,
  // binary
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  And,
  Or,
  Xor,
  Shl,
  Shr,
  LogAnd,
  LogOr,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
};

// What an identifier or call names, filled by the checker.
enum class RefKind : uint8_t { None, Decl, Type, Builtin };

struct Expr {
  ExprKind kind = ExprKind::IntLit;
  Op op = Op::None;
  Pos pos;
  char suffix = 0;           // literal suffix: 'i', 'u', 'f', 'h' or 0 (abstract)
  int64_t ival = 0;          // IntLit value, BoolLit 0/1
  double fval = 0;           // FloatLit value
  std::string name;          // Ident name, Member field
  std::vector<Expr*> targs;  // Ident template arguments
  std::vector<Expr*> args;   // operands, call arguments
  Expr* callee = nullptr;    // Call: the Ident naming the function or type

  // checker
  const Type* type = nullptr;         // value type (the stored type for references)
  bool is_ref = false;                // names a memory location (assignable/addressable)
  RefKind ref = RefKind::None;        // Ident: what it names
  Decl* decl = nullptr;               // Ident: the declaration it names
  const Type* named_type = nullptr;   // Ident naming a type; Call: constructed type
  int builtin = -1;                   // Call: builtin function id
  std::shared_ptr<const Value> cval;  // constant value when the expression is constant
  std::vector<int> swizzle;           // Member: component indices for a swizzle, empty for a field
  int field = -1;                     // Member: struct field index
};

struct Attribute {
  std::string name;
  Pos pos;
  std::vector<Expr*> args;
};

struct Stmt;

enum class DeclKind : uint8_t { Struct, Alias, Const, Override, Var, Let, Fn, Param };

struct Member {
  std::string name;
  Pos pos;
  Expr* type_expr = nullptr;
  std::vector<Attribute> attrs;
  const Type* type = nullptr;  // checker
};

struct Decl {
  DeclKind kind = DeclKind::Const;
  std::string name;
  Pos pos;
  std::vector<Attribute> attrs;
  Expr* type_expr = nullptr;  // declared type (optional for const/let/var/override)
  Expr* init = nullptr;       // initializer
  std::string
      address_space;   // var: "function", "private", "workgroup", "uniform", "storage", "handle"
  std::string access;  // var: "read", "write", "read_write"
  std::vector<Member> members;  // struct
  std::vector<Decl*> params;    // fn
  Expr* ret_type = nullptr;     // fn
  std::vector<Attribute> ret_attrs;
  Stmt* body = nullptr;  // fn
  bool module_scope = false;

  // checker
  const Type* type = nullptr;         // type of the value / return type / struct type
  std::shared_ptr<const Value> cval;  // const value
  int state = 0;                      // 0 unresolved, 1 resolving, 2 resolved
  std::string stage;                  // fn: "vertex", "fragment", "compute" or empty
  std::vector<Decl*> callees;         // fn: user functions it calls
  std::vector<Decl*> globals;         // fn: module-scope vars, consts, overrides it uses
  bool uses_discard = false;
};

enum class StmtKind : uint8_t {
  Block,
  Decl,    // decl (var, let, const)
  Assign,  // lhs op= rhs (op None for plain '='); lhs null for '_ = rhs'
  IncDec,  // lhs ++ (op Add) / -- (op Sub)
  Call,    // expression statement (a call)
  If,      // cond, body, else_body (a Block or an If)
  For,     // init, cond, cont, body
  While,   // cond, body
  Loop,    // body, continuing
  Switch,  // cond, cases
  Break,
  BreakIf,  // cond (inside continuing)
  Continue,
  Return,  // expr optional
  Discard,
  ConstAssert,
};

struct Case {
  std::vector<Expr*> selectors;  // empty list with has_default
  bool has_default = false;
  Stmt* body = nullptr;
  std::vector<int64_t> values;  // checker: selector values
};

struct Stmt {
  StmtKind kind = StmtKind::Block;
  Pos pos;
  std::vector<Stmt*> stmts;  // Block
  Decl* decl = nullptr;
  Op op = Op::None;
  Expr* lhs = nullptr;
  Expr* expr = nullptr;  // rhs, condition, call, return value
  Stmt* init = nullptr;  // For
  Stmt* cont = nullptr;  // For update
  Stmt* body = nullptr;
  Stmt* else_body = nullptr;
  Stmt* continuing = nullptr;  // Loop
  std::vector<Case> cases;
};

// Owns every node of one parsed module.
struct Ast {
  std::vector<Decl*> decls;  // module-scope declarations in source order
  std::string file;          // name used in messages

  Expr* new_expr(ExprKind k, Pos p) {
    exprs_.push_back(std::make_unique<Expr>());
    exprs_.back()->kind = k;
    exprs_.back()->pos = p;
    return exprs_.back().get();
  }
  Stmt* new_stmt(StmtKind k, Pos p) {
    stmts_.push_back(std::make_unique<Stmt>());
    stmts_.back()->kind = k;
    stmts_.back()->pos = p;
    return stmts_.back().get();
  }
  Decl* new_decl(DeclKind k, Pos p) {
    decls_.push_back(std::make_unique<Decl>());
    decls_.back()->kind = k;
    decls_.back()->pos = p;
    return decls_.back().get();
  }

 private:
  std::vector<std::unique_ptr<Expr>> exprs_;
  std::vector<std::unique_ptr<Stmt>> stmts_;
  std::vector<std::unique_ptr<Decl>> decls_;
};

}  // namespace gpu::wgsl
