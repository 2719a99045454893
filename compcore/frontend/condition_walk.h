// The walk of a condition tree beside the text: each expression level keeps
// its place in the tree while it reads its operators. A missing tree (a null
// node) is always allowed and walks as nothing.
#pragma once

#include "compcore/frontend/condition_tree.h"

class TreeWalk {
public:
    explicit TreeWalk(const ConditionNode* node) : node_(node) {}

    // Passes over the level's own operator nodes, descending to the first
    // child each time; answers the node of the first operand.
    template <class Own>
    const ConditionNode* enter(Own own)
    {
        while (node_ && own(node_->token()))
            node_ = node_->firstChild();
        return node_;
    }
    // The node of the next right operand: the current node's right sibling;
    // the current node moves up to its parent.
    const ConditionNode* nextOperand()
    {
        if (!node_)
            return nullptr;
        const ConditionNode* right = node_->nextSibling();
        node_ = node_->parent();
        return right;
    }

private:
    const ConditionNode* node_;
};

inline bool isTokenBetween(int token, int first, int last)
{
    return token >= first && token <= last;
}
