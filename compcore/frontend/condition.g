/*
 * The condition pre-parser: a lexer with five lexical classes and an LL(2)
 * parser whose start rule `expression` builds the tree the expression
 * compiler walks beside its own parse of a condition. The tree only changes
 * the shape of the code: a text that does not parse simply has no tree.
 *
 * Generated at build time with "antlr -CC -gt -k 2" and "dlg -CC -C2".
 */

#header <<
#include "compcore/frontend/condition_parser_classes.h"
>>

#lexmember <<
    // Value of a numeric escape (octal, decimal or hexadecimal digits):
    // accumulated unsigned, so a long run of digits cannot overflow; only
    // the low eight bits reach the text.
    static unsigned char escapeValue(const char* digits, unsigned base)
    {
        unsigned value = 0;
        for (const char* p = digits; *p != '\0'; ++p) {
            const char c = *p;
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            value = value * base + digit;
        }
        return static_cast<unsigned char>(value & 0xFFu);
    }
    // Whether the match at `skip` characters into it was stored. A text
    // that fills the lexer's buffer is cut there (the lexer stores nothing
    // more of it); the library's replacement would then move its write
    // position past the buffer's end, and the escape's digits lie outside.
    bool matchStored(int skip) const
    {
        return _begexpr + skip < &_lextext[_bufsize - 1];
    }
    // The escape just matched becomes its character; in a cut text it is
    // dropped like the rest.
    void replaceEscape(DLGChar c)
    {
        if (matchStored(0))
            replchar(c);
        else
            nextpos = _begexpr;
    }
    // The escape just matched starts with a backslash at the start of the
    // current match.
    void replaceNumericEscape(int skip, unsigned base)
    {
        if (!matchStored(skip)) {
            replaceEscape(0);
            return;
        }
        replchar(static_cast<DLGChar>(escapeValue(
            reinterpret_cast<const char*>(begexpr()) + skip, base)));
    }
    // "# nnn ..." sets the line counter to nnn.
    void setLineFromDirective()
    {
        const char* p = reinterpret_cast<const char*>(begexpr()) + 1;
        while (*p == ' ' || *p == '\t')
            ++p;
        unsigned value = 0;
        while (*p >= '0' && *p <= '9')
            value = value * 10u + static_cast<unsigned>(*p++ - '0');
        _line = static_cast<int>(value);
    }
>>

#token Eof "@"

#token LCURLYBRACE "\{"
#token RCURLYBRACE "\}"
#token LSQUAREBRACKET "\["
#token RSQUAREBRACKET "\]"
#token LPARENTHESIS "\("
#token RPARENTHESIS "\)"
#token COLON "\:"
#token SEMICOLON "\;"
#token COMMA "\,"
#token QUESTIONMARK "\?"
#token ELLIPSIS "\.\.\."
#token ASSIGNEQUAL "\="
#token TIMESEQUAL "\*\="
#token DIVIDEEQUAL "\/\="
#token MODEQUAL "\%\="
#token PLUSEQUAL "\+\="
#token MINUSEQUAL "\-\="
#token SHIFTLEFTEQUAL "\<\<\="
#token SHIFTRIGHTEQUAL "\>\>\="
#token BITWISEANDEQUAL "\&\="
#token BITWISEXOREQUAL "\^\="
#token BITWISEOREQUAL "\|\="
#token OR "\|\|"
#token AND "\&\&"
#token BITWISEOR "\|"
#token BITWISEXOR "\^"
#token AMPERSAND "\&"
#token EQUAL "\=\="
#token NOTEQUAL "\!\="
#token LESSTHAN "\<"
#token GREATERTHAN "\>"
#token LESSTHANOREQUALTO "\<\="
#token GREATERTHANOREQUALTO "\>\="
#token SHIFTLEFT "\<\<"
#token SHIFTRIGHT "\>\>"
#token PLUS "\+"
#token MINUS "\-"
#token STAR "\*"
#token DIVIDE "\/"
#token MOD "\%"
#token PLUSPLUS "\+\+"
#token MINUSMINUS "\-\-"
#token ONESCOMPLEMENT "\~"
#token NOT "\!"
#token DOT "\."
#token POINTERTO "\-\>"

#token PCCTS_AUTO "auto"
#token BREAK "break"
#token CASE "case"
#token PCCTS_CHAR "char"
#token PCCTS_CONST "const"
#token CONTINUE "continue"
#token PCCTS_DEFAULT "default"
#token DO "do"
#token PCCTS_DOUBLE "double"
#token ELSE "else"
#token ENUM "enum"
#token EXTERN "extern"
#token PCCTS_FLOAT "float"
#token FOR "for"
#token GOTO "goto"
#token IF "if"
#token PCCTS_INT "int"
#token PCCTS_LONG "long"
#token PCCTS_REGISTER "register"
#token RETURN "return"
#token PCCTS_SHORT "short"
#token SIGNED "signed"
#token SIZEOF "sizeof"
#token PCCTS_STATIC "static"
#token STRUCT "struct"
#token SWITCH "switch"
#token PCCTS_TYPEDEF "typedef"
#token UNION "union"
#token UNSIGNED "unsigned"
#token PCCTS_VOID "void"
#token VOLATILE "volatile"
#token WHILE "while"
#token WAITFORDONE "waitfordone"

#token OCTALINT "0[0-7]*{[uUlL]}"
#token DECIMALINT "[1-9][0-9]*{[uUlL]}"
#token HEXADECIMALINT "0[xX][0-9a-fA-F]+{[uUlL]}"
#token "'" << more(); mode(LC_CHAR); >>
#token "\"" << more(); mode(LC_STRING); >>
#token FLOATONE "([0-9]+\.[0-9]* | \.[0-9]+) {[eE] {[\+\-]} [0-9]+} {[fFlL]}"
#token FLOATTWO "[0-9]+ [eE] {[\+\-]} [0-9]+ {[fFlL]}"
#token IDENTIFIER "[a-zA-Z_][a-zA-Z0-9_]*"

#token "/\*" << skip(); mode(LC_COMMENT); >>
#token "[\t\ ]+" << skip(); >>
#token "[\0xb\0xc]+" << skip(); >>
#token "[\n\r]" << newline(); skip(); >>
#token "#pragma ~[\n]*" << newline(); skip(); >>
#token "#[\ \t]* [0-9]+ ~[\n]*\n" << setLineFromDirective(); skip(); >>

#lexclass LC_COMMENT
#token Eof "@"
#token "[\n\r]" << skip(); newline(); >>
#token "\*/" << skip(); mode(START); >>
#token "\*" << skip(); >>
#token "~[\*\n\r]+" << skip(); >>

#lexclass LC_STRING
#token Eof "@"
#token STRING "\"" << mode(START); >>
#token "\\n" << replaceEscape('\n'); more(); >>
#token "\\t" << replaceEscape('\t'); more(); >>
#token "\\v" << replaceEscape('\v'); more(); >>
#token "\\b" << replaceEscape('\b'); more(); >>
#token "\\r" << replaceEscape('\r'); more(); >>
#token "\\f" << replaceEscape('\f'); more(); >>
#token "\\a" << replaceEscape('\a'); more(); >>
#token "\\\\" << replaceEscape('\\'); more(); >>
#token "\\?" << replaceEscape('\?'); more(); >>
#token "\\'" << replaceEscape('\''); more(); >>
#token "\\\"" << replaceEscape('\"'); more(); >>
#token "\\0[0-7]*" << replaceNumericEscape(1, 8); more(); >>
#token "\\[1-9][0-9]*" << replaceNumericEscape(1, 10); more(); >>
#token "\\(0x|0X)[0-9a-fA-F]+" << replaceNumericEscape(3, 16); more(); >>
#token "[\n\r]" << newline(); more(); >>
#token "~[\"\n\r\\]+" << more(); >>

#lexclass LC_CHAR
#token Eof "@"
#token CHARACTER "'" << mode(START); >>
#token "\\n" << replaceEscape('\n'); more(); mode(LC_CHAR_END); >>
#token "\\t" << replaceEscape('\t'); more(); mode(LC_CHAR_END); >>
#token "\\v" << replaceEscape('\v'); more(); mode(LC_CHAR_END); >>
#token "\\b" << replaceEscape('\b'); more(); mode(LC_CHAR_END); >>
#token "\\r" << replaceEscape('\r'); more(); mode(LC_CHAR_END); >>
#token "\\f" << replaceEscape('\f'); more(); mode(LC_CHAR_END); >>
#token "\\a" << replaceEscape('\a'); more(); mode(LC_CHAR_END); >>
#token "\\\\" << replaceEscape('\\'); more(); mode(LC_CHAR_END); >>
#token "\\?" << replaceEscape('\?'); more(); mode(LC_CHAR_END); >>
#token "\\'" << replaceEscape('\''); more(); mode(LC_CHAR_END); >>
#token "\\\"" << replaceEscape('\"'); more(); mode(LC_CHAR_END); >>
#token "\\0[0-7]*" << replaceNumericEscape(1, 8); more(); mode(LC_CHAR_END); >>
#token "\\[1-9][0-9]*" << replaceNumericEscape(1, 10); more(); mode(LC_CHAR_END); >>
#token "\\(0x|0X)[0-9a-fA-F]+" << replaceNumericEscape(3, 16); more(); mode(LC_CHAR_END); >>
#token "[\n\r]" << newline(); more(); >>
#token "~['\n\r\\]" << more(); mode(LC_CHAR_END); >>

#lexclass LC_CHAR_END
#token Eof "@"
#token CHARACTER "'" << mode(START); >>

#lexclass START

class CParser {
<<
public:
    // Every identifier the grammar asks about counts as a type name.
    virtual int isTypeName(const char* text);
    virtual void beginParameter();
    virtual void endParameter();
    virtual void beginStructMember();
    virtual void endStructMember();
    virtual void declarationSpecifiersDone(int storage, int qualifiers, int typeMask);
    virtual void beginStructBody(int value, const char* tag);
    virtual void endStructBody();
    virtual void pointerDone(int qualifiers);
    virtual void declaredName(const char* text);
    virtual void arraySuffix();
    virtual void beginFunctionSuffix();
    virtual void endFunctionSuffix();
    // The run time's lexical and syntax error texts: a condition that does
    // not parse simply has no tree, and nobody reads a GUI program's console.
    int printMessageV(FILE*, const char*, va_list) override { return 0; }
    // A complaint of the declaration rules: counted, never shown.
    virtual void semanticError(const char* message, ANTLRAbstractToken* token);
    int checkTypeSpecifiers(int mask, int next, ANTLRAbstractToken* token);
    int errorCount() const { return syntaxErrCount; }
    void setErrorCount(int count) { syntaxErrCount = count; }
    // Every guess starts here. Nested parentheses double the guesses at
    // each level, so a pre-parse that needs too many gives up (the text then
    // simply has no tree).
    void saveState(ANTLRParserState* state) override;
    void startGuessCount() { guesses_ = 0; }
    void leaveGuessMode() { guessing = 0; }
private:
    int guesses_ = 0;
    // What the last two notifications were given; nothing reads them.
    int lastStorage_ = 0;
    int lastQualifiers_ = 0;
    int lastTypeMask_ = 0;
>>

expression
    : assignmentExpression ( COMMA^ assignmentExpression )* expressionTerminator
    ;
    exception
        default : << consumeUntilToken(RPARENTHESIS); ++syntaxErrCount; >>

expressionTerminator
    : RPARENTHESIS
    | SEMICOLON
    ;

assignmentExpression
    : ( unaryExpression assignmentOperator )?
      unaryExpression
      ( ASSIGNEQUAL^ | TIMESEQUAL^ | DIVIDEEQUAL^ | MODEQUAL^ | PLUSEQUAL^ | MINUSEQUAL^
      | SHIFTLEFTEQUAL^ | SHIFTRIGHTEQUAL^ | BITWISEANDEQUAL^ | BITWISEXOREQUAL^ | BITWISEOREQUAL^ )
      assignmentExpression
    | conditionalExpression
    ;

assignmentOperator
    : ASSIGNEQUAL | TIMESEQUAL | DIVIDEEQUAL | MODEQUAL | PLUSEQUAL | MINUSEQUAL
    | SHIFTLEFTEQUAL | SHIFTRIGHTEQUAL | BITWISEANDEQUAL | BITWISEXOREQUAL | BITWISEOREQUAL
    ;

conditionalExpression
    : logicalOrExpression { QUESTIONMARK^ expression COLON! conditionalExpression }
    ;

constantExpression
    : conditionalExpression
    ;

logicalOrExpression
    : logicalAndExpression ( OR^ logicalAndExpression )*
    ;

logicalAndExpression
    : inclusiveOrExpression ( AND^ inclusiveOrExpression )*
    ;

inclusiveOrExpression
    : exclusiveOrExpression ( BITWISEOR^ exclusiveOrExpression )*
    ;

exclusiveOrExpression
    : andExpression ( BITWISEXOR^ andExpression )*
    ;

andExpression
    : equalityExpression ( AMPERSAND^ equalityExpression )*
    ;

equalityExpression
    : relationalExpression ( ( NOTEQUAL^ | EQUAL^ ) relationalExpression )*
    ;

relationalExpression
    : shiftExpression
      ( ( LESSTHAN^ | GREATERTHAN^ | LESSTHANOREQUALTO^ | GREATERTHANOREQUALTO^ ) shiftExpression )*
    ;

shiftExpression
    : additiveExpression ( ( SHIFTLEFT^ | SHIFTRIGHT^ ) additiveExpression )*
    ;

additiveExpression
    : multiplicativeExpression ( ( PLUS^ | MINUS^ ) multiplicativeExpression )*
    ;

multiplicativeExpression
    : castExpression ( ( STAR^ | DIVIDE^ | MOD^ ) castExpression )*
    ;

castExpression
    : ( LPARENTHESIS IDENTIFIER )? => << isTypeName(LT(2)->getText()) >>?
      LPARENTHESIS typeName RPARENTHESIS castExpression
    | unaryExpression
    ;

unaryExpression
    : postfixExpression
    | PLUSPLUS^ unaryExpression
    | MINUSMINUS^ unaryExpression
    | unaryOperator castExpression
    | SIZEOF^
      ( ( LPARENTHESIS IDENTIFIER )? => << isTypeName(LT(2)->getText()) >>?
        LPARENTHESIS! typeName RPARENTHESIS!
      | unaryExpression
      )
    | waitfordoneExpression
    ;

waitfordoneExpression
    : WAITFORDONE^
      ( cofunctionCall
      | LCURLYBRACE! cofunctionCall ( SEMICOLON! cofunctionCall )* RCURLYBRACE!
      )
    ;

cofunctionCall
    : IDENTIFIER LPARENTHESIS^ { argumentExpressionList } RPARENTHESIS!
    ;

unaryOperator
    : AMPERSAND^ | STAR^ | PLUS^ | MINUS^ | ONESCOMPLEMENT^ | NOT^
    ;

postfixExpression
    : primaryExpression
      ( LSQUAREBRACKET^ expression RSQUAREBRACKET!
      | LPARENTHESIS^ { argumentExpressionList } RPARENTHESIS!
      | DOT^ IDENTIFIER
      | POINTERTO^ IDENTIFIER
      | PLUSPLUS^
      | MINUSMINUS^
      )*
    ;

primaryExpression
    : IDENTIFIER
    | constant
    | STRING ( STRING )*
    | LPARENTHESIS^ expression RPARENTHESIS
    ;

argumentExpressionList
    : assignmentExpression ( COMMA^ assignmentExpression )*
    ;

constant
    : OCTALINT
    | DECIMALINT
    | HEXADECIMALINT
    | CHARACTER
    | FLOATONE
    | FLOATTWO
    ;

declarationSpecifiers
    : << int storage = 0, qualifiers = 0, mask = 0, value = 0; >>
      ( ( << if (!guessing && storage != 0) semanticError("multiple storage classes", LT(1)); >>
          storageClassSpecifier > [value] << storage = value; >>
        )
      | typeSpecifier > [value]
        << if (!guessing) mask = checkTypeSpecifiers(mask, value, LT(1)); >>
      | typeQualifier > [value]
        << if (!guessing) {
               if (qualifiers & value) semanticError("multiple type qualifier", LT(1));
               else qualifiers |= value;
           } >>
      )+
      << if (!guessing) declarationSpecifiersDone(storage, qualifiers, mask); >>
    ;

storageClassSpecifier > [int value]
    : PCCTS_AUTO << $value = 1; >>
    | PCCTS_REGISTER << $value = 2; >>
    | PCCTS_STATIC << $value = 3; >>
    | EXTERN << $value = 4; >>
    | PCCTS_TYPEDEF << $value = 5; >>
    ;

typeSpecifier > [int mask]
    : << int v = 0; >>
      ( PCCTS_VOID << $mask = 1; >>
      | PCCTS_CHAR << $mask = 2; >>
      | PCCTS_SHORT << $mask = 4; >>
      | PCCTS_INT << $mask = 8; >>
      | PCCTS_LONG << $mask = 16; >>
      | PCCTS_FLOAT << $mask = 32; >>
      | PCCTS_DOUBLE << $mask = 64; >>
      | SIGNED << $mask = 128; >>
      | UNSIGNED << $mask = 256; >>
      | structOrUnionSpecifier > [v] << $mask = v; >>
      | enumSpecifier << $mask = 2048; >>
      | typedefName << $mask = 512; >>
      )
    ;

typedefName
    : << isTypeName(LT(1)->getText()) >>? IDENTIFIER
    ;

typeQualifier > [int value]
    : PCCTS_CONST << $value = 1; >>
    | VOLATILE << $value = 2; >>
    ;

structOrUnionSpecifier > [int value]
    : << const char* tag = "anonymous"; >>
      ( STRUCT << $value = 1024; >> | UNION << $value = 4096; >> )
      ( IDENTIFIER
      | t:IDENTIFIER << if (!guessing) tag = $t->getText(); >>
        LCURLYBRACE << if (!guessing) beginStructBody($value, tag); >>
        ( structDeclaration )+
        << if (!guessing) endStructBody(); >> RCURLYBRACE
      | LCURLYBRACE << if (!guessing) beginStructBody($value, tag); >>
        ( structDeclaration )+
        << if (!guessing) endStructBody(); >> RCURLYBRACE
      )
    ;

initDeclaratorList
    : initDeclarator ( COMMA initDeclarator )*
    ;

initDeclarator
    : declarator { ASSIGNEQUAL initializer }
    ;

structDeclaration
    : << if (!guessing) beginStructMember(); >>
      specifierQualifierList structDeclaratorList SEMICOLON
      << if (!guessing) endStructMember(); >>
    ;

specifierQualifierList
    : << int qualifiers = 0, mask = 0, value = 0; >>
      ( typeSpecifier > [value]
        << if (!guessing) mask = checkTypeSpecifiers(mask, value, LT(1)); >>
      | typeQualifier > [value]
        << if (!guessing) {
               if (qualifiers & value) semanticError("multiple type qualifier", LT(1));
               else qualifiers |= value;
           } >>
      )+
      << if (!guessing) declarationSpecifiersDone(0, qualifiers, mask); >>
    ;

structDeclaratorList
    : structDeclarator ( COMMA structDeclarator )*
    ;

structDeclarator
    : declarator { COLON constantExpression }
    | COLON constantExpression
    ;

enumSpecifier
    : ENUM
      ( IDENTIFIER { LCURLYBRACE enumeratorList RCURLYBRACE }
      | LCURLYBRACE enumeratorList RCURLYBRACE
      )
    ;

enumeratorList
    : enumerator ( COMMA enumerator )*
    ;

enumerator
    : IDENTIFIER { ASSIGNEQUAL constantExpression }
    ;

declarator
    : << int q = 0; >>
      pointer > [q] << if (!guessing) pointerDone(q); >> declarator
    | directDeclarator
    ;

pointer > [int qualifiers]
    : << int value = 0; $qualifiers = 0; >>
      STAR
      ( typeQualifier > [value]
        << if (!guessing) {
               if ($qualifiers & value) semanticError("multiple type qualifier", LT(1));
               else $qualifiers |= value;
           } >>
      )*
    ;

directDeclarator
    : name:IDENTIFIER << if (!guessing) declaredName($name->getText()); >> ( declaratorSuffix )*
    | LPARENTHESIS declarator RPARENTHESIS ( declaratorSuffix )*
    ;

declaratorSuffix
    : LSQUAREBRACKET { constantExpression } RSQUAREBRACKET << if (!guessing) arraySuffix(); >>
    | LPARENTHESIS << if (!guessing) beginFunctionSuffix(); >>
      { << !isTypeName(LT(1)->getText()) >>? identifierList
      | parameterTypeList
      }
      RPARENTHESIS << if (!guessing) endFunctionSuffix(); >>
    ;

parameterTypeList
    : parameterList { COMMA ELLIPSIS }
    ;

parameterList
    : parameterDeclaration ( COMMA parameterDeclaration )*
    ;

parameterDeclaration
    : << if (!guessing) beginParameter(); >>
      declarationSpecifiers
      ( ( declarator )? declarator
      | abstractDeclarator
      )
      << if (!guessing) endParameter(); >>
    ;

identifierList
    : IDENTIFIER ( COMMA IDENTIFIER )*
    ;

initializer
    : assignmentExpression
    | LCURLYBRACE initializer ( COMMA initializer )* { COMMA } RCURLYBRACE
    ;

typeName
    : specifierQualifierList abstractDeclarator
    ;

abstractDeclarator
    : << int q = 0; >>
      pointer > [q] << if (!guessing) pointerDone(q); >> abstractDeclarator
    | LPARENTHESIS abstractDeclarator RPARENTHESIS ( abstractDeclaratorSuffix )+
    | ( LSQUAREBRACKET { constantExpression } RSQUAREBRACKET << if (!guessing) arraySuffix(); >> )+
    | << ; >>
    ;

abstractDeclaratorSuffix
    : LSQUAREBRACKET { constantExpression } RSQUAREBRACKET << if (!guessing) arraySuffix(); >>
    | LPARENTHESIS << if (!guessing) beginFunctionSuffix(); >>
      { parameterTypeList }
      RPARENTHESIS << if (!guessing) endFunctionSuffix(); >>
    ;

}
