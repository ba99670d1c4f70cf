/*
 * Turns the token list into a syntax tree by recursive descent, roughly one method per grammar
 * rule. parse() runs the lexer, then a Parser whose module() loops over global declarations; these
 * descend into statements and expressions. The methods share the index of the current token, and
 * each leaves it on the first token it did not use. Decisions look at the current token only, and
 * the index never moves back. A syntax error throws Failure from any depth, and parse() turns it
 * into the returned message.
 */
#include "kelv-gpu/wgsl/parser.hpp"

#include <fmt/format.h>

#include <set>

#include "kelv-gpu/wgsl/lexer.hpp"

namespace gpu::wgsl {
namespace {

// Thrown inside the parser only; parse() turns it into an error value.
struct Failure {
  // Already carries file, line and column, like the lexer's errors, so parse() passes both on
  // unchanged.
  std::string msg;
};

// Identifiers after which '<' opens a template list rather than comparing.
bool is_template_name(const std::string& s) {
  // Consulted in expressions only, where "i < n" must stay a comparison; in type position '<'
  // after any name opens a list. A name in this set is taken as a template even when the source
  // declares a variable called that.
  static const std::set<std::string> names = {"vec2",
                                              "vec3",
                                              "vec4",
                                              "mat2x2",
                                              "mat2x3",
                                              "mat2x4",
                                              "mat3x2",
                                              "mat3x3",
                                              "mat3x4",
                                              "mat4x2",
                                              "mat4x3",
                                              "mat4x4",
                                              "array",
                                              "ptr",
                                              "atomic",
                                              "bitcast",
                                              "texture_1d",
                                              "texture_2d",
                                              "texture_2d_array",
                                              "texture_3d",
                                              "texture_cube",
                                              "texture_cube_array",
                                              "texture_multisampled_2d",
                                              "texture_storage_1d",
                                              "texture_storage_2d",
                                              "texture_storage_2d_array",
                                              "texture_storage_3d"};
  return names.count(s) != 0;
}

class Parser {
 public:
  // `toks` must end with an End token: cur() reads without a bounds check and relies on next()
  // stopping there. `file` is only viewed and has to outlive the parser.
  Parser(std::vector<Token> toks, std::string_view file) : t_(std::move(toks)), file_(file) {}

  std::unique_ptr<Ast> module() {
    ast_ = std::make_unique<Ast>();
    ast_->file = std::string(file_);
    while (!at_end()) {
      if (eat(";")) continue;
      // Directives are read over up to their ';' and leave nothing in the tree.
      if (peek_ident("enable") || peek_ident("requires") || peek_ident("diagnostic")) {
        while (!at_end() && !is(";")) next();
        expect(";");
        continue;
      }
      auto attrs = attributes();
      Decl* d = global_decl(std::move(attrs));
      if (d) {
        d->module_scope = true;
        ast_->decls.push_back(d);
      }
    }
    return std::move(ast_);
  }

 private:
  // ---- token helpers
  const Token& cur() const { return t_[i_]; }
  bool at_end() const { return cur().kind == Tok::End; }
  bool is(std::string_view p) const { return cur().kind == Tok::Punct && cur().text == p; }
  bool peek_ident(std::string_view s) const { return cur().kind == Tok::Ident && cur().text == s; }
  // Stays on the End token, so callers may go on asking for tokens at the end of the file. The
  // reference remains valid because t_ is never resized.
  const Token& next() {
    const Token& t = t_[i_];
    if (!at_end()) ++i_;
    return t;
  }
  bool eat(std::string_view p) {
    if (is(p)) {
      next();
      return true;
    }
    return false;
  }
  [[noreturn]] void fail(Pos p, const std::string& msg) {
    throw Failure{fmt::format("{}:{}:{}: {}", file_, p.line, p.col, msg)};
  }
  std::string describe(const Token& t) const {
    if (t.kind == Tok::End) return "end of file";
    return fmt::format("'{}'", t.text);
  }
  void expect(std::string_view p) {
    if (!eat(p)) fail(cur().pos, fmt::format("expected '{}', found {}", p, describe(cur())));
  }
  // A '>' that closes a template list; splits '>>', '>=' and '>>=' tokens.
  void expect_close_angle() {
    Token& t = t_[i_];
    if (t.kind == Tok::Punct && t.text.size() > 1 && t.text[0] == '>') {
      // The token is shortened in place and the index stays, so the rest is read next. In
      // "array<vec2<f32>>" the inner list turns ">>" into ">" and the outer list takes that; "var
      // a: array<f32, 4>= b" is left with "=". This works because the parser never goes back to an
      // earlier token.
      t.text.erase(0, 1);
      ++t.pos.col;
      return;
    }
    expect(">");
  }
  std::string ident() {
    if (cur().kind != Tok::Ident)
      fail(cur().pos, fmt::format("expected identifier, found {}", describe(cur())));
    if (is_reserved(cur().text))
      fail(cur().pos, fmt::format("'{}' is a reserved word", cur().text));
    return next().text;
  }
  static bool is_reserved(const std::string& s) {
    static const std::set<std::string> kw = {
        "fn",    "let",      "var",    "const",   "override",   "struct", "alias",       "if",
        "else",  "for",      "while",  "loop",    "continuing", "switch", "case",        "default",
        "break", "continue", "return", "discard", "true",       "false",  "const_assert"};
    // "_" is no name, only the target of a discarding assignment, which simple_stmt() handles
    // itself. Refusing "__" keeps source code from naming the built-in types spelled that way.
    return kw.count(s) != 0 || s == "_" || s.rfind("__", 0) == 0;
  }
  // Bounds recursion, so deeply nested input ends in an error and not in a stack overflow. Levels
  // are guarded calls, not brackets: each nested pair of parentheses in an expression costs two,
  // one in expression() and one in unary_expr(). When the constructor throws, the destructor does
  // not run and depth_ stays raised, which does not matter since Failure ends the parse.
  struct DepthGuard {
    Parser& p;
    DepthGuard(Parser& parser, Pos pos) : p(parser) {
      if (++p.depth_ > MAX_DEPTH) p.fail(pos, "nesting too deep");
    }
    ~DepthGuard() { --p.depth_; }
  };

  // ---- attributes
  std::vector<Attribute> attributes() {
    std::vector<Attribute> out;
    while (is("@")) {
      Attribute a;
      a.pos = next().pos;
      // Read without ident(), because a keyword can be an attribute name, as in "@const".
      if (cur().kind != Tok::Ident) fail(cur().pos, "expected attribute name");
      a.name = next().text;
      if (eat("(")) {
        while (!is(")")) {
          a.args.push_back(expression());
          if (!eat(",")) break;
        }
        expect(")");
      }
      out.push_back(std::move(a));
    }
    return out;
  }

  // ---- declarations
  Decl* global_decl(std::vector<Attribute> attrs) {
    Pos p = cur().pos;
    if (peek_ident("struct")) {
      next();
      Decl* d = ast_->new_decl(DeclKind::Struct, cur().pos);
      d->attrs = std::move(attrs);
      d->name = ident();
      expect("{");
      // A missing comma ends the list and a trailing one is accepted; the other comma-separated
      // lists in this parser work the same way.
      while (!is("}")) {
        Member m;
        m.attrs = attributes();
        m.pos = cur().pos;
        m.name = ident();
        expect(":");
        m.type_expr = type_expr();
        d->members.push_back(std::move(m));
        if (!eat(",")) break;
      }
      expect("}");
      eat(";");
      if (d->members.empty()) fail(d->pos, "struct has no members");
      return d;
    }
    if (peek_ident("alias")) {
      next();
      Decl* d = ast_->new_decl(DeclKind::Alias, cur().pos);
      d->name = ident();
      expect("=");
      d->type_expr = type_expr();
      expect(";");
      return d;
    }
    if (peek_ident("const_assert")) {
      next();
      expression();
      expect(";");
      return nullptr;
    }
    if (peek_ident("fn")) return function(std::move(attrs));
    // A module-scope "let" is not accepted and gets the error below, although variable_decl() can
    // read one.
    if (peek_ident("const") || peek_ident("override") || peek_ident("var")) {
      Decl* d = variable_decl();
      d->attrs = std::move(attrs);
      expect(";");
      return d;
    }
    fail(p, fmt::format("expected a declaration, found {}", describe(cur())));
  }

  // const / override / var / let, without the ';'
  Decl* variable_decl() {
    // The caller has checked the keyword; whatever is not one of the first three counts as var.
    std::string kw = next().text;
    DeclKind k = kw == "const"      ? DeclKind::Const
                 : kw == "override" ? DeclKind::Override
                 : kw == "let"      ? DeclKind::Let
                                    : DeclKind::Var;
    std::string space, access;
    if (k == DeclKind::Var && eat("<")) {
      space = ident();
      if (eat(",")) access = ident();
      expect_close_angle();
    }
    Decl* d = ast_->new_decl(k, cur().pos);
    d->address_space = space;
    d->access = access;
    d->name = ident();
    if (eat(":")) d->type_expr = type_expr();
    if (eat("=")) d->init = expression();
    // "let x: i32;" and "var x;" are refused, "var x: i32;" and "var x = 1;" are accepted.
    if ((k == DeclKind::Const || k == DeclKind::Let) && !d->init)
      fail(d->pos, fmt::format("'{}' declaration needs an initializer", kw));
    if ((k == DeclKind::Override || k == DeclKind::Var) && !d->init && !d->type_expr)
      fail(d->pos, fmt::format("'{}' declaration needs a type or an initializer", kw));
    return d;
  }

  Decl* function(std::vector<Attribute> attrs) {
    next();
    Decl* d = ast_->new_decl(DeclKind::Fn, cur().pos);
    d->attrs = std::move(attrs);
    d->name = ident();
    expect("(");
    while (!is(")")) {
      auto pattrs = attributes();
      Decl* p = ast_->new_decl(DeclKind::Param, cur().pos);
      p->attrs = std::move(pattrs);
      p->name = ident();
      expect(":");
      p->type_expr = type_expr();
      d->params.push_back(p);
      if (!eat(",")) break;
    }
    expect(")");
    if (eat("->")) {
      d->ret_attrs = attributes();
      d->ret_type = type_expr();
    }
    d->body = block();
    return d;
  }

  // A type is an identifier with an optional template list.
  Expr* type_expr() {
    DepthGuard g(*this, cur().pos);
    Pos p = cur().pos;
    Expr* e = ast_->new_expr(ExprKind::Ident, p);
    e->name = ident();
    if (is("<")) template_args(e);
    return e;
  }

  void template_args(Expr* e) {
    // The old value returns on leaving: after the inner list of "array<vec2<f32>, 4>" closes, the
    // outer one is still open and '>>' must still not be read as a shift.
    int saved = in_template_;
    in_template_ = 1;
    struct Restore {
      int& v;
      int s;
      ~Restore() { v = s; }
    } restore{in_template_, saved};
    expect("<");
    // Each token that begins with '>' ends the list, as the lexer joins neighbouring characters;
    // expect_close_angle() then takes one '>' off it.
    while (!is(">") && !is(">>") && !is(">=") && !is(">>=")) {
      // Template arguments are types or expressions without a top-level '>'.
      e->targs.push_back(template_arg());
      if (!eat(",")) break;
    }
    expect_close_angle();
  }

  Expr* template_arg() {
    // An expression parsed above relational level so '>' ends it.
    return shift_expr();
  }

  // ---- statements
  Stmt* block() {
    DepthGuard g(*this, cur().pos);
    Stmt* s = ast_->new_stmt(StmtKind::Block, cur().pos);
    expect("{");
    while (!is("}")) {
      if (at_end()) fail(cur().pos, "expected '}', found end of file");
      if (eat(";")) continue;
      s->stmts.push_back(statement());
    }
    expect("}");
    return s;
  }

  Stmt* statement() {
    DepthGuard g(*this, cur().pos);
    Pos p = cur().pos;
    attributes();  // statement attributes (e.g. diagnostics) carry no meaning here
    if (is("{")) return block();
    if (cur().kind == Tok::Ident) {
      const std::string& w = cur().text;
      if (w == "var" || w == "let" || w == "const") {
        Stmt* s = ast_->new_stmt(StmtKind::Decl, p);
        s->decl = variable_decl();
        expect(";");
        return s;
      }
      if (w == "if") return if_stmt();
      if (w == "for") return for_stmt();
      if (w == "while") {
        next();
        Stmt* s = ast_->new_stmt(StmtKind::While, p);
        s->expr = expression();
        s->body = block();
        return s;
      }
      if (w == "loop") return loop_stmt();
      if (w == "switch") return switch_stmt();
      if (w == "break") {
        next();
        if (peek_ident("if")) {
          next();
          Stmt* s = ast_->new_stmt(StmtKind::BreakIf, p);
          s->expr = expression();
          expect(";");
          return s;
        }
        expect(";");
        return ast_->new_stmt(StmtKind::Break, p);
      }
      if (w == "continue") {
        next();
        expect(";");
        return ast_->new_stmt(StmtKind::Continue, p);
      }
      if (w == "return") {
        next();
        Stmt* s = ast_->new_stmt(StmtKind::Return, p);
        if (!is(";")) s->expr = expression();
        expect(";");
        return s;
      }
      if (w == "discard") {
        next();
        expect(";");
        return ast_->new_stmt(StmtKind::Discard, p);
      }
      if (w == "const_assert") {
        next();
        Stmt* s = ast_->new_stmt(StmtKind::ConstAssert, p);
        s->expr = expression();
        expect(";");
        return s;
      }
    }
    Stmt* s = simple_stmt();
    expect(";");
    return s;
  }

  // Assignment, increment, decrement or call (no ';').
  Stmt* simple_stmt() {
    Pos p = cur().pos;
    // Tested before unary_expr(), since ident() refuses "_". The statement's lhs is left unset,
    // which marks a value that is computed and dropped.
    if (peek_ident("_")) {
      next();
      expect("=");
      Stmt* s = ast_->new_stmt(StmtKind::Assign, p);
      s->expr = expression();
      return s;
    }
    // A target is a unary expression such as "*p" or "a[i].x". In "a + b = c" reading stops at
    // '+', and the check at the end reports the start of the statement.
    Expr* lhs = unary_expr();
    static const std::pair<const char*, Op> compound[] = {
        {"+=", Op::Add}, {"-=", Op::Sub}, {"*=", Op::Mul}, {"/=", Op::Div},  {"%=", Op::Mod},
        {"&=", Op::And}, {"|=", Op::Or},  {"^=", Op::Xor}, {"<<=", Op::Shl}, {">>=", Op::Shr}};
    if (eat("=")) {
      Stmt* s = ast_->new_stmt(StmtKind::Assign, p);
      s->lhs = lhs;
      s->expr = expression();
      return s;
    }
    for (auto& [tok, op] : compound) {
      if (eat(tok)) {
        Stmt* s = ast_->new_stmt(StmtKind::Assign, p);
        s->lhs = lhs;
        // "a += 2" keeps 2 as expr and Add as op; it is not expanded to "a = a + 2", so the target
        // appears once in the tree.
        s->op = op;
        s->expr = expression();
        return s;
      }
    }
    if (is("++") || is("--")) {
      Stmt* s = ast_->new_stmt(StmtKind::IncDec, p);
      s->op = next().text == "++" ? Op::Add : Op::Sub;
      s->lhs = lhs;
      return s;
    }
    if (lhs->kind != ExprKind::Call) fail(p, "expected assignment or function call");
    Stmt* s = ast_->new_stmt(StmtKind::Call, p);
    s->expr = lhs;
    return s;
  }

  Stmt* if_stmt() {
    Stmt* s = ast_->new_stmt(StmtKind::If, next().pos);
    s->expr = expression();
    s->body = block();
    if (peek_ident("else")) {
      next();
      if (peek_ident("if")) {
        // if_stmt() has no guard of its own, so each "else if" is counted here: a chain nests one
        // If in the else_body of the one before.
        DepthGuard g(*this, cur().pos);
        s->else_body = if_stmt();
      } else {
        s->else_body = block();
      }
    }
    return s;
  }

  Stmt* for_stmt() {
    Stmt* s = ast_->new_stmt(StmtKind::For, next().pos);
    expect("(");
    if (!is(";")) {
      if (peek_ident("var") || peek_ident("let") || peek_ident("const")) {
        s->init = ast_->new_stmt(StmtKind::Decl, cur().pos);
        // Neither variable_decl() nor simple_stmt() takes the ';', so the one below serves both
        // forms and an empty init. "for (;;)" leaves init, expr and cont unset.
        s->init->decl = variable_decl();
      } else {
        s->init = simple_stmt();
      }
    }
    expect(";");
    if (!is(";")) s->expr = expression();
    expect(";");
    if (!is(")")) s->cont = simple_stmt();
    expect(")");
    s->body = block();
    return s;
  }

  Stmt* loop_stmt() {
    Stmt* s = ast_->new_stmt(StmtKind::Loop, next().pos);
    // The body is read here and not by block(), because "continuing" is recognised only directly
    // inside a loop and is stored apart from the body.
    Stmt* body = ast_->new_stmt(StmtKind::Block, cur().pos);
    expect("{");
    while (!is("}")) {
      if (at_end()) fail(cur().pos, "expected '}', found end of file");
      if (eat(";")) continue;
      if (peek_ident("continuing")) {
        next();
        s->continuing = block();
        if (!is("}")) fail(cur().pos, "'continuing' must be the last statement of a loop");
        break;
      }
      body->stmts.push_back(statement());
    }
    expect("}");
    s->body = body;
    return s;
  }

  Stmt* switch_stmt() {
    Stmt* s = ast_->new_stmt(StmtKind::Switch, next().pos);
    s->expr = expression();
    attributes();
    expect("{");
    while (!is("}")) {
      Case c;
      // A "default" clause and a default among selectors, as in "case 1, default", set the same
      // flag.
      if (peek_ident("default")) {
        next();
        c.has_default = true;
      } else if (peek_ident("case")) {
        next();
        while (!is(":") && !is("{")) {
          if (peek_ident("default")) {
            next();
            c.has_default = true;
          } else {
            c.selectors.push_back(expression());
          }
          if (!eat(",")) break;
        }
      } else {
        fail(cur().pos, fmt::format("expected 'case' or 'default', found {}", describe(cur())));
      }
      eat(":");
      c.body = block();
      s->cases.push_back(std::move(c));
    }
    expect("}");
    return s;
  }

  // ---- expressions (lowest to highest precedence)
  Expr* expression() {
    DepthGuard g(*this, cur().pos);
    // Parentheses, index brackets and call arguments come through here, and inside them '>>' is a
    // shift again even within a template list: in "array<f32, (8 >> 1)>" the second argument is a
    // shift with the value 4.
    int saved = in_template_;
    in_template_ = 0;
    Expr* e = binary(0);
    in_template_ = saved;
    return e;
  }

  struct Level {
    std::vector<std::pair<const char*, Op>> ops;
  };
  static const std::vector<Level>& levels() {
    // One row per precedence, loosest first; binary() uses the row's index as its level.
    static const std::vector<Level> l = {
        {{{"||", Op::LogOr}}},
        {{{"&&", Op::LogAnd}}},
        {{{"|", Op::Or}}},
        {{{"^", Op::Xor}}},
        {{{"&", Op::And}}},
        {{{"==", Op::Eq}, {"!=", Op::Ne}}},
        {{{"<", Op::Lt}, {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}}},
        {{{"<<", Op::Shl}, {">>", Op::Shr}}},
        {{{"+", Op::Add}, {"-", Op::Sub}}},
        {{{"*", Op::Mul}, {"/", Op::Div}, {"%", Op::Mod}}},
    };
    return l;
  }
  // Index of the "<<" row in levels(), counted from 0; it has to follow when a row is added or
  // removed before it.
  static constexpr size_t SHIFT_LEVEL = 7;

  Expr* shift_expr() {
    DepthGuard g(*this, cur().pos);
    return binary(SHIFT_LEVEL);
  }

  // Reads operators of one level whose operands are built from the next tighter one, and ends in
  // unary_expr() past the last row. In "1 + 2 * 3" level 8 takes 1, then reads 2 * 3 whole at
  // level 9. Operators of equal level group to the left, since the finished node becomes the next
  // lhs: "a - b - c" is (a - b) - c.
  Expr* binary(size_t level) {
    if (level >= levels().size()) return unary_expr();
    Expr* lhs = binary(level + 1);
    for (;;) {
      Op op = Op::None;
      Pos p = cur().pos;
      for (auto& [tok, o] : levels()[level].ops) {
        // Inside a template list '>>' closes two lists rather than shifting.
        if (in_template_ && o == Op::Shr) continue;
        if (is(tok)) {
          op = o;
          break;
        }
      }
      if (op == Op::None) return lhs;
      next();
      Expr* e = ast_->new_expr(ExprKind::Binary, p);
      e->op = op;
      e->args = {lhs, binary(level + 1)};
      lhs = e;
    }
  }

  Expr* unary_expr() {
    DepthGuard g(*this, cur().pos);
    Pos p = cur().pos;
    Op op = Op::None;
    // Prefix operators apply after postfix ones, so "-a.x" negates the member and "&a[i]" is the
    // address of the element. The lexer joins "--" into one token, which matches none of these: "-
    // -x" is accepted and "--x" is not.
    if (is("-"))
      op = Op::Neg;
    else if (is("!"))
      op = Op::Not;
    else if (is("~"))
      op = Op::BitNot;
    else if (is("&"))
      op = Op::AddrOf;
    else if (is("*"))
      op = Op::Deref;
    if (op == Op::None) return postfix(primary());
    next();
    Expr* e = ast_->new_expr(ExprKind::Unary, p);
    e->op = op;
    e->args = {unary_expr()};
    return e;
  }

  // Wraps from the inside out: "a[i].x" becomes a Member whose operand is the Index of a.
  Expr* postfix(Expr* e) {
    for (;;) {
      Pos p = cur().pos;
      if (eat("[")) {
        Expr* x = ast_->new_expr(ExprKind::Index, p);
        x->args = {e, expression()};
        expect("]");
        e = x;
      } else if (eat(".")) {
        Expr* x = ast_->new_expr(ExprKind::Member, cur().pos);
        if (cur().kind != Tok::Ident) fail(cur().pos, "expected member name");
        x->name = next().text;
        x->args = {e};
        e = x;
      } else {
        return e;
      }
    }
  }

  Expr* primary() {
    const Token& t = cur();
    Pos p = t.pos;
    if (t.kind == Tok::Int) {
      Expr* e = ast_->new_expr(ExprKind::IntLit, p);
      e->ival = t.ival;
      e->suffix = t.suffix;
      next();
      return e;
    }
    if (t.kind == Tok::Float) {
      Expr* e = ast_->new_expr(ExprKind::FloatLit, p);
      e->fval = t.fval;
      e->suffix = t.suffix;
      next();
      return e;
    }
    // Must come before the identifier branch, where ident() refuses both words. The value is kept
    // in ival as 1 or 0.
    if (t.kind == Tok::Ident && (t.text == "true" || t.text == "false")) {
      Expr* e = ast_->new_expr(ExprKind::BoolLit, p);
      e->ival = t.text == "true";
      next();
      return e;
    }
    if (eat("(")) {
      // Parentheses leave no node; the nesting of the tree already records the grouping.
      Expr* e = expression();
      expect(")");
      return e;
    }
    if (t.kind == Tok::Ident) {
      Expr* id = ast_->new_expr(ExprKind::Ident, p);
      id->name = ident();
      if (is("<") && is_template_name(id->name)) template_args(id);
      if (is("(")) {
        next();
        // Function calls and type constructors such as "vec3<f32>(1, 2, 3)" have the same form;
        // the parser does not tell them apart.
        Expr* call = ast_->new_expr(ExprKind::Call, p);
        call->callee = id;
        while (!is(")")) {
          call->args.push_back(expression());
          if (!eat(",")) break;
        }
        expect(")");
        return call;
      }
      return id;
    }
    fail(p, fmt::format("expected an expression, found {}", describe(t)));
  }

  std::vector<Token> t_;
  size_t i_ = 0;
  std::string_view file_;
  std::unique_ptr<Ast> ast_;
  int depth_ = 0;
  int in_template_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<Ast>, std::string> parse(std::string_view src,
                                                       std::string_view file) {
  auto toks = lex(src, file);
  if (!toks) return std::unexpected(toks.error());
  // Only Failure is caught; any other exception, such as one for lack of memory, goes on to the
  // caller.
  try {
    Parser p(std::move(*toks), file);
    return p.module();
  } catch (const Failure& f) {
    return std::unexpected(f.msg);
  }
}

}  // namespace gpu::wgsl
