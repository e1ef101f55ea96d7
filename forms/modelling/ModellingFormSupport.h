#pragma once
// What the placement, sculpting, emboss and smooth forms share beyond their base: a guard of a
// flag for the length of a scope, and the close through the modelling toolbox.

class KorvaneCadDoc;
class utToolboxForm;

// Sets the flag for the scope's length; Entered is false (and the flag left alone) when it was
// set already, for handlers that must not run inside one another.
class uiFlagScope {
public:
    explicit uiFlagScope(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
    ~uiFlagScope()
    {
        if (m_entered)
            m_flag = false;
    }
    uiFlagScope(const uiFlagScope&) = delete;
    uiFlagScope& operator=(const uiFlagScope&) = delete;
    bool Entered() const { return m_entered; }

private:
    bool& m_flag;
    bool m_entered;
};

// The form removed from the modelling toolbox that shows it (which deletes it: the caller must
// not touch the form after), else the drawing forms' close; then the select tool.
void CloseModellingForm(utToolboxForm& form, KorvaneCadDoc* document);
